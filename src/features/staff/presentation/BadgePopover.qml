import QtQuick
import QtQuick.Controls
import Glimmerpad

// A popover under an anchor of the top bar, right edges aligned and kept 8 units inside the
// screen. Everything outside it is a transparent layer: a tap there closes it. The badge's
// view-model opens it on the dialog host; it closes when its anchor goes (the badge leaves the
// screen) or when the view-model closes the popovers, and answers nothing.
Popup {
    id: popover
    property Item anchorItem: null
    property ShiftBadgeViewModel vm
    property real designWidth: 280
    default property alias content: column.data
    signal result(var value)
    onClosed: result(undefined)
    onAnchorItemChanged: if (!anchorItem) close()
    Connections {
        target: popover.vm
        function onClosePopovers() { popover.close() }
    }

    parent: Overlay.overlay
    modal: true
    dim: false
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    width: Ui.w(designWidth)

    function place() {
        if (!anchorItem || !parent || !vm)
            return
        const corner = anchorItem.mapToItem(parent, 0, 0)
        x = vm.popoverX(corner.x / Ui.sx, anchorItem.width / Ui.sx, designWidth, parent.width / Ui.sx) * Ui.sx
        y = corner.y + anchorItem.height + Ui.h(6)
    }
    onAboutToShow: place()

    background: Rectangle {
        radius: Ui.r(12)
        // The frosted backdrop needs a GPU renderer; the translucent fill stands alone elsewhere.
        color: Theme.withAlpha(Theme.surface, Theme.dark ? 0.92 : 0.96)
        border.width: 1
        border.color: Theme.cardOutline
        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.topMargin: Ui.h(4)
            anchors.leftMargin: Ui.w(2)
            anchors.rightMargin: -Ui.w(2)
            anchors.bottomMargin: -Ui.h(6)
            radius: parent.radius
            color: Theme.shadow
            opacity: 0.18
        }
    }
    contentItem: Column {
        id: column
        padding: Ui.r(14)
        spacing: Ui.h(10)
    }
}

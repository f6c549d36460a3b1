import QtQuick
import QtQuick.Controls
import Glimmerpad

// The inbox as a sheet from the bottom: it opens at 65 % of the screen's height and its handle
// drags it between 40 % and 92 %.
Popup {
    id: sheet
    objectName: "bookingRequestsSheet"
    required property BookingRequestsViewModel vm
    signal result(var value)
    property real share: 0.65
    property bool answered: false

    parent: Overlay.overlay
    modal: true
    dim: true
    x: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height * sheet.share : 0
    y: parent ? parent.height - height : 0
    padding: 0
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: Theme.scrim }
    onClosed: if (!answered) { answered = true; result(undefined) }
    Connections {
        target: sheet.vm
        function onCloseRequested() { sheet.close() }
    }

    background: Rectangle {
        radius: Ui.r(20)
        color: Theme.panelBackground
        border.width: 1
        border.color: Theme.border
        // Square bottom corners: only the top ones are round; the side borders run on to the bottom.
        Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 1; rightMargin: 1 } height: parent.radius; color: parent.color }
    }
    contentItem: Item {
        Rectangle {
            id: handle
            objectName: "bookingRequestsSheetHandle"
            anchors { top: parent.top; horizontalCenter: parent.horizontalCenter; topMargin: Ui.h(10) }
            width: Ui.w(40)
            height: Ui.h(4)
            radius: height / 2
            color: Theme.mutedText
            MouseArea {
                anchors.fill: parent
                anchors.margins: -Ui.r(16)
                property real startY: 0
                property real startShare: 0
                onPressed: (mouse) => { startY = mapToItem(null, 0, mouse.y).y; startShare = sheet.share }
                onPositionChanged: (mouse) => {
                    const moved = mapToItem(null, 0, mouse.y).y - startY
                    const full = sheet.parent ? sheet.parent.height : 1
                    sheet.share = Math.max(0.4, Math.min(0.92, startShare - moved / full))
                }
            }
        }
        BookingRequestsView {
            anchors { fill: parent; topMargin: Ui.h(26); leftMargin: Ui.w(24); rightMargin: Ui.w(24); bottomMargin: Ui.h(12) }
            vm: sheet.vm
        }
    }
}

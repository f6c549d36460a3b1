pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The bar above the page: the bell, the help button, the date and time, and the staff member's
// shift badge, aligned to the right. A slot nobody filled takes no space.
Rectangle {
    id: bar
    objectName: "topBar"
    property MainScaffoldModel model
    property Component bell: null
    property Component help: null
    property Component shiftBadge: null

    height: Ui.h(72)
    color: Theme.pageBackground

    // One slot: what its feature gave, at that item's own size. A Repeater of one makes it, not a
    // Loader: Qt 6.4's Loader refuses a component of a bound file.
    component Slot: Item {
        id: slot
        property Component content: null
        property Item shown: null
        width: shown ? shown.width : 0
        height: shown ? shown.height : 0
        Repeater {
            model: slot.content !== null ? 1 : 0
            delegate: slot.content
            onItemAdded: (index, item) => slot.shown = item
            onItemRemoved: (index, item) => { if (slot.shown === item) slot.shown = null }
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.divider
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: Ui.w(24)
        anchors.verticalCenter: parent.verticalCenter
        spacing: Ui.w(14)
        layoutDirection: Qt.LeftToRight

        Slot { anchors.verticalCenter: parent.verticalCenter; content: bar.bell }
        Slot { anchors.verticalCenter: parent.verticalCenter; content: bar.help }
        Text {
            objectName: "topBarClock"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Ui.w(360))
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            text: bar.model ? bar.model.clockText(bar.model.now, Loc.language) : ""
            color: Theme.mutedText
            font: Theme.font("bodyCompact", Ui.sx)
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            // A badge that shows nothing (nobody signed in) needs no divider either.
            visible: badgeSlot.shown !== null && badgeSlot.shown.implicitWidth > 0
            width: 1
            height: Ui.h(28)
            color: Theme.divider
        }
        Slot { id: badgeSlot; anchors.verticalCenter: parent.verticalCenter; content: bar.shiftBadge }
    }
}

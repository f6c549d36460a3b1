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

        Loader { anchors.verticalCenter: parent.verticalCenter; active: bar.bell !== null; sourceComponent: bar.bell }
        Loader { anchors.verticalCenter: parent.verticalCenter; active: bar.help !== null; sourceComponent: bar.help }
        Text {
            objectName: "topBarClock"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Ui.w(360))
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            text: bar.model ? bar.model.clockText(bar.model.now, Loc.language) : ""
            color: Theme.mutedText
            font.family: Theme.sansFamily
            font.pixelSize: Ui.font(14)
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            // A badge that shows nothing (nobody signed in) needs no divider either.
            visible: badgeSlot.item !== null && badgeSlot.item.implicitWidth > 0
            width: 1
            height: Ui.h(28)
            color: Theme.divider
        }
        Loader { id: badgeSlot; anchors.verticalCenter: parent.verticalCenter; active: bar.shiftBadge !== null; sourceComponent: bar.shiftBadge }
    }
}

import QtQuick
import Glimmerpad

// A ticket in service: who, who serves, how long, how far, what and how much.
GlassPressable {
    id: card
    required property var card
    readonly property color accentColor: Theme.accent
    pressedScale: 0.97
    radius: Ui.r(14)

    Item {
        anchors.fill: parent
        anchors.margins: Ui.r(12)
        FrontDeskAvatar {
            id: avatar
            initials: card.card.initials
            fill: card.card.avatar
            size: Ui.r(36)
        }
        Column {
            anchors.left: avatar.right; anchors.leftMargin: Ui.w(10)
            anchors.right: elapsedBox.left; anchors.rightMargin: Ui.w(6)
            anchors.verticalCenter: avatar.verticalCenter
            Text {
                width: parent.width
                text: card.card.name; textFormat: Text.PlainText; elide: Text.ElideRight
                color: Theme.primaryText
                font: Theme.font("rowAction", Ui.sx)
            }
            Text {
                width: parent.width
                text: card.card.staff; textFormat: Text.PlainText; elide: Text.ElideRight
                color: Theme.mutedText
                font: Theme.font("caption", Ui.sx)
            }
        }
        Column {
            id: elapsedBox
            anchors.right: parent.right
            anchors.verticalCenter: avatar.verticalCenter
            Text {
                anchors.right: parent.right
                text: Loc.tr3("Elapsed", "已用時", "已用时")
                color: Theme.mutedText; font: Theme.font("chip", Ui.sx)
            }
            Text {
                objectName: "inServiceElapsed"
                anchors.right: parent.right
                text: card.card.elapsed
                color: card.accentColor; font: Theme.font("toastTitle", Ui.sx)
            }
        }
        Rectangle {
            id: track
            anchors.top: avatar.bottom; anchors.topMargin: Ui.h(10)
            width: parent.width; height: Ui.h(3); radius: height / 2
            color: Theme.accentTrack
            Rectangle {
                width: parent.width * card.card.progress; height: parent.height; radius: parent.radius
                color: card.accentColor
            }
        }
        Text {
            anchors.left: parent.left; anchors.right: amount.left; anchors.rightMargin: Ui.w(8)
            anchors.bottom: parent.bottom
            text: card.card.services; textFormat: Text.PlainText; elide: Text.ElideRight
            color: Theme.secondaryText; font: Theme.font("caption", Ui.sx)
        }
        Text {
            id: amount
            anchors.right: parent.right; anchors.bottom: parent.bottom
            text: card.card.amount
            color: Theme.accent; font: Theme.font("rowAction", Ui.sx)
        }
    }
}

import QtQuick
import Glimmerpad

// A waiting ticket of the band: who, what, and how long they have waited.
Rectangle {
    id: card
    required property var card
    signal tapped()
    readonly property color accentColor: Theme.accent
    radius: Ui.r(14)
    color: Theme.translucentCardFill
    border.width: 1; border.color: Theme.cardOutline

    FrontDeskAvatar {
        id: avatar
        x: Ui.r(12); y: Ui.r(12)
        size: Ui.r(32)
        initials: card.card.initials
        fill: Theme.withAlpha(card.accentColor, 0.18)
        ink: card.accentColor
    }
    Text {
        anchors.left: avatar.right; anchors.leftMargin: Ui.w(10)
        anchors.right: parent.right; anchors.rightMargin: Ui.w(12)
        anchors.verticalCenter: avatar.verticalCenter
        text: card.card.name; textFormat: Text.PlainText; elide: Text.ElideRight
        color: Theme.primaryText; font: Theme.font("rowAction", Ui.sx)
    }
    Text {
        anchors.left: parent.left; anchors.leftMargin: Ui.r(12)
        anchors.right: waited.left; anchors.rightMargin: Ui.w(8)
        anchors.bottom: parent.bottom; anchors.bottomMargin: Ui.r(12)
        text: card.card.services; textFormat: Text.PlainText; elide: Text.ElideRight
        color: Theme.secondaryText; font: Theme.font("caption", Ui.sx)
    }
    Text {
        id: waited
        objectName: "waitingSince"
        anchors.right: parent.right; anchors.rightMargin: Ui.r(12)
        anchors.bottom: parent.bottom; anchors.bottomMargin: Ui.r(12)
        text: card.card.waited
        color: card.accentColor; font: Theme.font("labelStrong", Ui.sx)
    }
    MouseArea { anchors.fill: parent; onClicked: card.tapped() }
}

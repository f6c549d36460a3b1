import QtQuick
import Glimmerpad

// One of today's appointments: who, how many, what and when.
Rectangle {
    id: card
    required property var card
    signal tapped()
    readonly property color accentColor: card.card.checkedIn ? Theme.success : Theme.accent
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
    Row {
        anchors.left: avatar.right; anchors.leftMargin: Ui.w(10)
        anchors.right: parent.right; anchors.rightMargin: Ui.w(12)
        anchors.verticalCenter: avatar.verticalCenter
        spacing: Ui.w(6)
        Text {
            width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + parent.spacing : 0))
            text: card.card.name; textFormat: Text.PlainText; elide: Text.ElideRight
            color: Theme.primaryText; font: Theme.font("rowAction", Ui.sx)
        }
        PartySizeBadge { id: badge; count: card.card.partySize; visible: card.card.partySize > 1 }
    }
    Text {
        anchors.left: parent.left; anchors.leftMargin: Ui.r(12)
        anchors.right: time.left; anchors.rightMargin: Ui.w(8)
        anchors.bottom: parent.bottom; anchors.bottomMargin: Ui.r(12)
        text: card.card.services; textFormat: Text.PlainText; elide: Text.ElideRight
        color: Theme.secondaryText; font: Theme.font("caption", Ui.sx)
    }
    Text {
        id: time
        anchors.right: parent.right; anchors.rightMargin: Ui.r(12)
        anchors.bottom: parent.bottom; anchors.bottomMargin: Ui.r(12)
        text: card.card.time
        color: card.accentColor; font: Theme.font("labelStrong", Ui.sx)
    }
    MouseArea { anchors.fill: parent; onClicked: card.tapped() }
}

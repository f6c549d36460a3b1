import QtQuick
import Glimmerpad

// One card of the live service strip: the guest with avatar and party badge, the tier below the
// name, the status line, the progress bar of a ticket in service, the services and the amount.
Rectangle {
    id: card
    required property var info
    signal tapped()

    readonly property bool overdue: info.overdue
    readonly property color warningInk: Theme.dashboardWarning
    readonly property bool hasTier: info.tierName.length > 0
    readonly property var tierColours: hasTier ? SaleMarkTexts.tierColors(info.tierName, info.tierColour, Theme.dark) : null

    height: Math.max(Ui.h(130), content.implicitHeight + Ui.h(12) * 2)
    radius: Ui.r(16)
    color: Theme.translucentCardFill
    border.width: 1
    border.color: overdue ? Theme.withAlpha(Theme.dashboardWarning, 0.5) : Theme.cardOutline
    scale: area.pressed ? 0.98 : 1

    Column {
        id: content
        x: Ui.w(12); y: Ui.h(12)
        width: card.width - Ui.w(24)
        spacing: Ui.h(8)
        Item {
            width: parent.width; height: Ui.h(40)
            Rectangle {
                id: avatar
                width: Ui.r(36); height: width; radius: Ui.r(12)
                anchors.verticalCenter: parent.verticalCenter
                color: card.hasTier && card.tierColours ? card.tierColours.background
                       : card.info.initials === "G" ? Theme.innerControlFill : Theme.softAccentFill
                Text {
                    anchors.centerIn: parent
                    text: card.info.initials; textFormat: Text.PlainText
                    color: card.hasTier && card.tierColours ? card.tierColours.foreground : Theme.accent
                    font: Theme.font("bodyBold", Ui.sx)
                }
            }
            Column {
                anchors.left: avatar.right; anchors.leftMargin: Ui.w(8)
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: Ui.h(2)
                // The name has the whole line (but for a party badge); the tier sits below it.
                Row {
                    width: parent.width
                    spacing: Ui.w(4)
                    Text {
                        objectName: "liveCardTitle"
                        width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + parent.spacing : 0))
                        text: card.info.title; textFormat: Text.PlainText; elide: Text.ElideRight
                        color: Theme.primaryText; font: Theme.font("bodyBold", Ui.sx)
                    }
                    PartySizeBadge { id: badge; visible: card.info.partySize > 1; count: card.info.partySize; anchors.verticalCenter: parent.verticalCenter }
                }
                Row {
                    width: parent.width
                    spacing: Ui.w(4)
                    MembershipTierPill { id: tier; visible: card.hasTier; tierName: card.info.tierName; colorHex: card.info.tierColour; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "liveCardSubtitle"
                        width: parent.width - (tier.visible ? tier.width + parent.spacing : 0)
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.info.subtitle; textFormat: Text.PlainText; elide: Text.ElideRight
                        color: Theme.mutedText; font: Theme.font("caption", Ui.sx)
                    }
                }
            }
        }
        Item {
            width: parent.width; height: Math.max(statusLabel.implicitHeight, statusValue.implicitHeight)
            Text {
                id: statusLabel
                objectName: "liveCardStatusLabel"
                anchors.left: parent.left; anchors.right: statusValue.left; anchors.rightMargin: Ui.w(6)
                anchors.verticalCenter: parent.verticalCenter
                text: card.info.statusLabel; textFormat: Text.PlainText; elide: Text.ElideRight
                color: card.overdue ? card.warningInk : Theme.mutedText; font: Theme.font("chip", Ui.sx)
            }
            Text {
                id: statusValue
                objectName: "liveCardStatusValue"
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                text: card.info.statusValue; textFormat: Text.PlainText
                color: card.overdue ? card.warningInk : Theme.primaryText; font: Theme.font("labelStrong", Ui.sx)
            }
        }
        Rectangle {
            objectName: "liveCardProgress"
            visible: card.info.progress >= 0
            width: parent.width; height: Ui.h(4); radius: height / 2
            color: Theme.withAlpha(card.overdue ? Theme.dashboardBarWarning : Theme.dashboardAccent, 0.15)
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, card.info.progress)); height: parent.height; radius: parent.radius
                color: card.overdue ? Theme.dashboardBarWarning : Theme.dashboardAccent
            }
        }
        Item {
            width: parent.width; height: Ui.h(24)
            Text {
                anchors.left: parent.left; anchors.right: amount.left; anchors.rightMargin: Ui.w(6)
                anchors.verticalCenter: parent.verticalCenter
                text: card.info.servicesText; textFormat: Text.PlainText; elide: Text.ElideRight
                color: Theme.secondaryText; font: Theme.font("caption", Ui.sx)
            }
            Text {
                id: amount
                anchors.right: chevron.left; anchors.rightMargin: Ui.w(2)
                anchors.verticalCenter: parent.verticalCenter
                visible: card.info.amount.length > 0
                text: card.info.amount; textFormat: Text.PlainText
                color: Theme.primaryText; font: Theme.font("bodyBold", Ui.sx)
            }
            AppIcon {
                id: chevron
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                name: "chevron-right"; size: Ui.r(16); color: Theme.mutedText
            }
        }
    }
    MouseArea { id: area; anchors.fill: parent; onClicked: card.tapped() }
}

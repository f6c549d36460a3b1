import QtQuick
import Glimmerpad

// One ticket of the list: avatar, customer and number, staff, status pill, amount.
Rectangle {
    id: card
    property int ticketId
    property string customerName
    property string initials
    property int partySize: 1
    property string tierName
    property string tierColor
    property color avatarFill: Theme.softAccentFill
    property color avatarText: Theme.accentText
    property string numberText
    property string staffNames
    property string status
    property string statusLabel
    property string amountText
    property bool selected: false
    property string staffCaption
    property var pillColors: ["", ""]
    signal tapped()

    height: Math.max(Ui.h(68), content.implicitHeight + Ui.h(20))
    radius: Ui.r(8)
    color: Theme.cardSurface
    border.width: selected ? 2 : 1
    border.color: selected ? Theme.accent : Theme.cardOutline

    Row {
        id: content
        anchors { fill: parent; leftMargin: Ui.w(14); rightMargin: Ui.w(14); topMargin: Ui.h(10); bottomMargin: Ui.h(10) }
        spacing: Ui.w(10)
        Rectangle {
            width: Ui.w(36); height: width; radius: Ui.r(12)
            anchors.verticalCenter: parent.verticalCenter
            objectName: "ticketCardAvatar"
            color: card.avatarFill
            Text { anchors.centerIn: parent; text: card.initials; textFormat: Text.PlainText; color: card.avatarText; font.pixelSize: Ui.font(13); font.weight: Font.Bold; font.family: Theme.sansFamily }
        }
        Item {
            id: middle
            width: content.width - Ui.w(36) - Ui.w(112) - Ui.w(76) - Ui.w(20) - content.spacing * 4
            height: parent.height
            Column {
                width: middle.width - staffColumn.width - Ui.w(8)
                anchors.verticalCenter: parent.verticalCenter
                spacing: Ui.h(2)
                Row {
                    width: parent.width
                    spacing: Ui.w(6)
                    Text {
                        objectName: "ticketCardName"
                        width: Math.min(implicitWidth, parent.width - (party.visible ? party.width + Ui.w(6) : 0) - (tier.visible ? tier.width + Ui.w(6) : 0))
                        text: card.customerName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font.pixelSize: Ui.font(14); font.weight: Font.DemiBold; font.family: Theme.sansFamily
                    }
                    Rectangle {
                        id: party
                        visible: card.partySize >= 2
                        width: partyRow.implicitWidth + Ui.w(10); height: Ui.h(18); radius: height / 2
                        color: Theme.raisedFill
                        Row {
                            id: partyRow
                            anchors.centerIn: parent
                            spacing: Ui.w(3)
                            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "people"; color: Theme.mutedText; size: Ui.r(12); strokeWidth: 2.2 }
                            Text { id: partyText; anchors.verticalCenter: parent.verticalCenter; text: card.partySize; color: Theme.mutedText; font.pixelSize: Ui.font(10) }
                        }
                    }
                    MembershipTierPill {
                        id: tier
                        objectName: "ticketCardTier"
                        visible: card.tierName.length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        tierName: card.tierName
                        colorHex: card.tierColor
                    }
                }
                Text {
                    width: parent.width
                    text: card.numberText
                    elide: Text.ElideRight
                    color: Theme.mutedText
                    font.pixelSize: Ui.font(12); font.family: Theme.sansFamily
                }
            }
            Column {
                id: staffColumn
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                width: Math.min((middle.width - Ui.w(8)) / 2, Ui.w(240))
                Text { text: card.staffCaption; color: Theme.mutedText; font.pixelSize: Ui.font(11); font.family: Theme.sansFamily }
                Text {
                    objectName: "ticketCardStaff"
                    width: parent.width
                    text: card.staffNames
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Theme.text
                    font.pixelSize: Ui.font(12); font.family: Theme.sansFamily
                }
            }
        }
        Item {
            width: Ui.w(112); height: parent.height
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(parent.width, pill.implicitWidth + Ui.w(12)); height: Ui.h(22); radius: Ui.r(4)
                color: card.pillColors[0]
                Text {
                    id: pill
                    objectName: "ticketCardStatus"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - Ui.w(8))
                    fontSizeMode: Text.HorizontalFit
                    text: card.statusLabel
                    textFormat: Text.PlainText
                    color: card.pillColors[1]
                    font.pixelSize: Ui.font(11); font.weight: Font.Bold; font.family: Theme.sansFamily
                }
            }
        }
        Text {
            objectName: "ticketCardAmount"
            width: Ui.w(76)
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            fontSizeMode: Text.HorizontalFit
            text: card.amountText
            color: Theme.text
            font.pixelSize: Ui.font(14); font.weight: Font.DemiBold; font.family: Theme.sansFamily
        }
        Text {
            width: Ui.w(20)
            anchors.verticalCenter: parent.verticalCenter
            text: card.selected ? "›" : ""
            color: Theme.accent
            font.pixelSize: Ui.font(20)
        }
    }
    MouseArea { anchors.fill: parent; onClicked: card.tapped() }
}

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
            Text { anchors.centerIn: parent; text: card.initials; textFormat: Text.PlainText; color: card.avatarText; font: Theme.font("bodyBold", Ui.sx) }
        }
        Item {
            id: middle
            width: content.width - Ui.w(36) - pillBox.width - Ui.w(76) - Ui.w(20) - content.spacing * 4
            height: Math.max(nameColumn.implicitHeight, staffColumn.implicitHeight)
            anchors.verticalCenter: parent.verticalCenter
            Column {
                id: nameColumn
                width: middle.width - staffColumn.width - Ui.w(8)
                anchors.verticalCenter: parent.verticalCenter
                spacing: Ui.h(2)
                // The customer's name gets the room first: the party and tier marks wrap under it.
                Flow {
                    width: parent.width
                    spacing: Ui.w(6)
                    KitText {
                        id: nameText
                        objectName: "ticketCardName"
                        width: Math.min(implicitWidth, parent.width)
                        text: card.customerName
                        elide: Text.ElideRight
                        textStyle: "rowAction"
                    }
                    Item {
                        visible: card.partySize >= 2
                        width: party.width
                        height: Math.max(nameText.height, party.height)
                        Rectangle {
                            id: party
                            anchors.verticalCenter: parent.verticalCenter
                            width: partyRow.implicitWidth + Ui.w(10); height: Ui.h(18); radius: height / 2
                            color: Theme.raisedFill
                            Row {
                                id: partyRow
                                anchors.centerIn: parent
                                spacing: Ui.w(3)
                                AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "people"; color: Theme.mutedText; size: Ui.r(12); strokeWidth: 2.2 }
                                KitText { id: partyText; anchors.verticalCenter: parent.verticalCenter; text: card.partySize; color: Theme.mutedText; textStyle: "fineprint" }
                            }
                        }
                    }
                    Item {
                        visible: card.tierName.length > 0
                        width: Math.min(tier.implicitWidth, parent.width)
                        height: Math.max(nameText.height, tier.height)
                        MembershipTierPill {
                            id: tier
                            objectName: "ticketCardTier"
                            anchors.verticalCenter: parent.verticalCenter
                            tierName: card.tierName
                            colorHex: card.tierColor
                        }
                    }
                }
                Text {
                    width: parent.width
                    text: card.numberText
                    elide: Text.ElideRight
                    color: Theme.mutedText
                    font: Theme.font("caption", Ui.sx)
                }
            }
            Column {
                id: staffColumn
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                // Half the room at most, and less where the customer's name needs it, down to a narrow
                // column where the staff names wrap.
                width: Math.min(Ui.w(240), (middle.width - Ui.w(8)) / 2,
                                Math.max(Ui.w(72), middle.width - Ui.w(8) - nameText.implicitWidth))
                KitText { id: staffCaptionText; text: card.staffCaption; color: Theme.mutedText; textStyle: "chip" }
                KitText {
                    id: staffText
                    objectName: "ticketCardStaff"
                    width: parent.width
                    text: card.staffNames
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    textStyle: "caption"
                }
            }
        }
        Item {
            id: pillBox
            // A column of its own on a wide list; beside an open ticket only as wide as its label.
            width: content.width >= Ui.w(640) ? Ui.w(112) : Math.min(Ui.w(112), pill.implicitWidth + Ui.w(20))
            height: Ui.h(22)
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(parent.width, pill.implicitWidth + Ui.w(12)); height: Ui.h(22); radius: Ui.r(4)
                color: card.pillColors[0]
                Text {
                    id: pill
                    objectName: "ticketCardStatus"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - Ui.w(8))
                    // A long label ("PARTIALLY REFUNDED") is set smaller to stay inside its pill; the
                    // fit may go below the usual 12 px floor, which is above the chip's own size.
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Math.max(1, Math.round(Theme.font("chipBold", Ui.sx).pixelSize * 0.7))
                    text: card.statusLabel
                    textFormat: Text.PlainText
                    color: card.pillColors[1]
                    font: Theme.font("chipBold", Ui.sx)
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
            font: Theme.font("rowAction", Ui.sx)
        }
        Text {
            width: Ui.w(20)
            anchors.verticalCenter: parent.verticalCenter
            text: card.selected ? "›" : ""
            color: Theme.accent
            font: Theme.font("headline", Ui.sx)
        }
    }
    MouseArea { anchors.fill: parent; onClicked: card.tapped() }
}

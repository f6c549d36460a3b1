pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The detail sheet's header card: the booker's avatar, name, party size and phone (and the service
// when the appointment has no lines), the date and time, the status and the deposit.
Rectangle {
    id: card
    objectName: "apptDetailHeader"
    required property ApptDetailViewModel vm
    readonly property var header: card.vm.header

    implicitHeight: Math.max(avatar.height, who.implicitHeight + (wrapWhen ? when.implicitHeight + Ui.h(8) : 0),
                             badges.implicitHeight) + 2 * Ui.h(14)
    radius: Ui.r(Theme.radiusLg)
    color: Theme.raisedFill
    border.width: 1
    border.color: Theme.border
    readonly property bool wrapWhen: card.width < Ui.w(640)

    Rectangle {
        id: avatar
        anchors { left: parent.left; leftMargin: Ui.w(14); top: parent.top; topMargin: Ui.h(14) }
        width: Ui.r(48)
        height: Ui.r(48)
        radius: width / 2
        color: Theme.apptAvatar
        Text {
            anchors.centerIn: parent
            text: card.header.avatar || "?"
            textFormat: Text.PlainText
            color: Theme.onPrimary
            font: Theme.font("titleMedium", Ui.sx)
        }
    }
    Column {
        id: who
        objectName: "headerWho"
        anchors { left: avatar.right; leftMargin: Ui.w(12); top: parent.top; topMargin: Ui.h(14) }
        width: card.wrapWhen ? badges.x - x - Ui.w(12)
                             : Math.min(Ui.w(320), Math.max(booker.implicitWidth + party.implicitWidth + Ui.w(8),
                                                            phoneText.implicitWidth, serviceText.implicitWidth))
        spacing: Ui.h(2)
        Row {
            spacing: Ui.w(8)
            Text {
                id: booker
                objectName: "headerBooker"
                width: Math.min(implicitWidth, who.width - party.width - Ui.w(8))
                text: card.header.booker || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.primaryText
                font: Theme.font("titleLarge", Ui.sx)
            }
            PartySizeBadge {
                id: party
                anchors.verticalCenter: parent.verticalCenter
                count: card.header.partySize || 0
            }
        }
        Text {
            id: phoneText
            objectName: "headerPhone"
            visible: text.length > 0
            text: card.header.phone || ""
            textFormat: Text.PlainText
            color: Theme.secondaryText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Text {
            id: serviceText
            objectName: "headerServiceName"
            visible: text.length > 0
            text: card.header.serviceName || ""
            textFormat: Text.PlainText
            color: Theme.accent
            font: Theme.font("bodyStrong", Ui.sx)
        }
    }
    ApptDetailWhen {
        id: when
        x: card.wrapWhen ? who.x : who.x + who.width + Ui.w(24)
        y: card.wrapWhen ? who.y + who.implicitHeight + Ui.h(8) : Ui.h(14)
        vm: card.vm
    }
    Column {
        id: badges
        anchors { right: parent.right; rightMargin: Ui.w(14); top: parent.top; topMargin: Ui.h(14) }
        spacing: Ui.h(6)
        ApptStatusBadge {
            anchors.right: parent.right
            status: card.header.status || "scheduled"
        }
        DepositStatusBadge {
            anchors.right: parent.right
            width: Math.min(implicitWidth, Ui.w(240))
            status: card.header.depositStatus || ""
            depositCents: card.header.depositCents
            refundCents: card.header.refundCents
            keptCents: card.header.keptCents
        }
    }
}

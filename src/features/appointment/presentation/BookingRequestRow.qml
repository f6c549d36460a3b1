pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A pending online booking request: who, when, the deposit, the reschedule block, the services by
// guest, and its two decisions.
Rectangle {
    id: card
    required property var row
    property var texts: ({})
    signal acceptTapped()
    signal rejectTapped()

    objectName: "bookingRequestRow_" + card.row.id
    implicitHeight: body.implicitHeight + 2 * Ui.h(14)
    radius: Ui.r(12)
    color: Theme.cardSurface
    border.width: 1
    border.color: Theme.border

    Column {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(14) }
        spacing: Ui.h(5)

        Row {
            width: parent.width
            spacing: Ui.w(6)
            Text {
                objectName: "bookingRequestName"
                width: Math.min(implicitWidth, parent.width - (chip.visible ? chip.width + Ui.w(6) : 0))
                text: card.row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.primaryText
                font: Theme.font("listTitle", Ui.sx)
            }
            RequestConflictChip {
                id: chip
                anchors.verticalCenter: parent.verticalCenter
                visible: card.row.conflict === true
                label: card.texts.conflict !== undefined ? card.texts.conflict : ""
            }
        }
        Text {
            objectName: "bookingRequestTime"
            text: card.row.time
            textFormat: Text.PlainText
            color: Theme.secondaryText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        RequestPill {
            visible: card.row.deposit.length > 0
            iconName: "money"
            label: card.row.deposit
            tone: Theme.success
        }
        RequestRescheduleInfo {
            width: parent.width
            row: card.row
            pillLabel: card.texts.rescheduleRequest !== undefined ? card.texts.rescheduleRequest : ""
        }
        RequestPill {
            objectName: "bookingRequestParty"
            visible: card.row.party.length > 0
            iconName: "people"
            label: card.row.party
            tone: Theme.accent
        }
        Repeater {
            model: card.row.groups
            delegate: Column {
                id: group
                required property var modelData
                width: body.width
                Text {
                    width: parent.width
                    text: group.modelData.heading
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.primaryText
                    font: Theme.font("captionBold", Ui.sx)
                }
                Text {
                    width: parent.width
                    text: group.modelData.line
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.mutedText
                    font: Theme.font("caption", Ui.sx)
                }
            }
        }
        Text {
            objectName: "bookingRequestServices"
            width: parent.width
            visible: text.length > 0
            text: card.row.servicesLine
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.mutedText
            font: Theme.font("caption", Ui.sx)
        }
        Item { width: 1; height: Ui.h(4) }
        RowLayout {
            width: parent.width
            spacing: Ui.w(10)
            RequestDecisionButton {
                objectName: "bookingRequestReject_" + card.row.id
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: card.row.rejectLabel
                busy: card.row.rejectBusy === true
                enabled: !busy
                ink: card.row.rejectNeutral ? Theme.primaryText : RequestLook.rejectInk
                outline: card.row.rejectNeutral ? Theme.border : Theme.withAlpha(RequestLook.rejectInk, 0.6)
                onTapped: card.rejectTapped()
            }
            RequestDecisionButton {
                objectName: "bookingRequestAccept_" + card.row.id
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                filled: true
                label: card.row.acceptLabel
                busy: card.row.acceptBusy === true
                enabled: !busy
                onTapped: card.acceptTapped()
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A customer's request to move an appointment: who, the present and the new time, the deadline,
// the services, and "Keep original" or "Accept new time".
Rectangle {
    id: card
    required property var row
    property var texts: ({})
    signal acceptTapped()
    signal keepTapped()

    objectName: "customerRescheduleRow_" + card.row.requestId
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
        RequestPill {
            iconName: "refresh"
            label: card.texts.customerReschedule !== undefined ? card.texts.customerReschedule : ""
            tone: Theme.accent
        }
        Text {
            objectName: "customerRescheduleTimes"
            width: parent.width
            text: card.row.timeLine
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.primaryText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Text {
            width: parent.width
            text: card.row.deadline
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("caption", Ui.sx)
        }
        Text {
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
                objectName: "customerRescheduleKeep_" + card.row.requestId
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: card.texts.keepOriginal !== undefined ? card.texts.keepOriginal : ""
                busy: card.row.inFlight === "keep"
                enabled: card.row.inFlight === ""
                onTapped: card.keepTapped()
            }
            RequestDecisionButton {
                objectName: "customerRescheduleAccept_" + card.row.requestId
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                filled: true
                label: card.texts.acceptNewTime !== undefined ? card.texts.acceptNewTime : ""
                busy: card.row.inFlight === "accept"
                enabled: card.row.inFlight === ""
                onTapped: card.acceptTapped()
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A request closed in the last seven days: who, its status, when, and what was asked.
Rectangle {
    id: card
    required property var row
    property var texts: ({})
    readonly property color tone: card.row.statusTone === "accepted" ? Theme.success
                                  : card.row.statusTone === "declined" ? Theme.danger
                                  : card.row.statusTone === "pending" ? Theme.accent : Theme.mutedText

    implicitHeight: body.implicitHeight + 2 * Ui.h(12)
    radius: Ui.r(12)
    color: Theme.raisedFill
    border.width: 1
    border.color: Theme.border

    Column {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(14) }
        spacing: Ui.h(4)
        Row {
            width: parent.width
            spacing: Ui.w(6)
            Text {
                width: Math.min(implicitWidth, parent.width - status.width - Ui.w(6))
                text: card.row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.primaryText
                font: Theme.font("listTitle", Ui.sx)
            }
            RequestPill {
                id: status
                objectName: "closedRequestStatus"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "dot"
                label: card.row.statusLabel
                tone: card.tone
            }
        }
        Text {
            text: card.row.range
            textFormat: Text.PlainText
            color: Theme.secondaryText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        RequestRescheduleInfo {
            width: parent.width
            row: card.row
            pillLabel: card.texts.rescheduleRequest !== undefined ? card.texts.rescheduleRequest : ""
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
    }
}

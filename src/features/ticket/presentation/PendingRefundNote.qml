pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Above an open ticket's footer while a card refund payout of it waits on this device.
Rectangle {
    id: note
    objectName: "ticketPendingRefundNote"
    required property TicketReversalMarksViewModel marks
    // The note's words (a map of texts; its keys are read as they are).
    readonly property var texts: marks.texts
    visible: marks.showPendingNote
    width: parent ? parent.width : 0
    height: visible ? column.implicitHeight + Ui.h(20) : 0
    color: Theme.noticeWarningFill
    Column {
        id: column
        x: Ui.w(20); y: Ui.h(10)
        width: parent.width - Ui.w(40)
        spacing: Ui.h(8)
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: note.texts.pendingNote
            color: Theme.noticeWarningText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Rectangle {
            objectName: "finishPendingRefund"
            width: finishText.implicitWidth + Ui.w(28); height: Math.max(48, Ui.h(42)); radius: Ui.r(10)
            color: Theme.accent
            opacity: note.marks.finishing ? 0.5 : 1
            Text {
                id: finishText
                anchors.centerIn: parent
                text: note.texts.finish
                color: Theme.onPrimary
                font: Theme.font("labelStrong", Ui.sx)
            }
            MouseArea { anchors.fill: parent; enabled: !note.marks.finishing; onClicked: note.marks.finishPendingRefund() }
        }
    }
}

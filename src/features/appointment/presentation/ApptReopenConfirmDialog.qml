import QtQuick
import Glimmerpad

// "Reopen this appointment?": where it goes back to, and for a group that everyone goes back.
// "Reopen" answers true; "Cancel" and a tap outside false.
KitDialog {
    id: dialog
    objectName: "apptReopenConfirmDialog"
    property bool keepsTicket: false
    property bool isGroup: false
    title: Loc.tr3("Reopen this appointment?", "要重新開啟此預約嗎？", "要重新开启此预约吗？")
    panelWidth: Ui.w(460)

    Text {
        objectName: "apptReopenConfirmBody"
        width: parent.width
        wrapMode: Text.Wrap
        text: dialog.keepsTicket
              ? Loc.tr3("The open ticket stays, and the appointment goes back to Checked-in.", "未付款的工單會保留，預約會回到「已報到」。", "未付款的工单会保留，预约会回到“已报到”。")
              : Loc.tr3("It goes back to Scheduled. Check in again when the customer arrives.", "預約會回到「已預約」。客人到店時請再報到。", "预约会回到“已预约”。客人到店时请再报到。")
        textFormat: Text.PlainText
        color: Theme.text
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Text {
        visible: dialog.isGroup
        width: parent.width
        wrapMode: Text.Wrap
        text: Loc.tr3("Everyone in this group is reopened together.", "同一團的所有人會一起重新開啟。", "同一团的所有人会一起重新开启。")
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Row {
        anchors.right: parent.right
        spacing: Ui.w(Theme.spaceSm)
        KitButton {
            objectName: "apptReopenCancel"
            text: Loc.tr3("Cancel", "取消", "取消")
            onClicked: dialog.answer(false)
        }
        KitButton {
            objectName: "apptReopenConfirm"
            filled: true
            text: Loc.tr3("Reopen", "重新開啟", "重新开启")
            onClicked: dialog.answer(true)
        }
    }
}

import QtQuick
import Glimmerpad

// Asked before a note is deleted: true for Delete; Cancel, the close control or a tap outside
// answer false.
CustomerDialogShell {
    id: confirm
    // The note dialog that asks; the question goes with it.
    required property CustomerNoteDialogViewModel vm
    objectName: "customerNoteDeleteConfirmDialog"
    title: Loc.tr3("Delete this note?", "要刪除這則備註嗎？", "要删除这则备注吗？")
    cardWidth: Ui.w(440)
    onCloseRequested: confirm.answer(false)
    Text {
        width: parent.width
        wrapMode: Text.Wrap
        text: Loc.tr3("It will no longer show on the customer's profile.", "刪除後將不再顯示在客戶資料中。", "删除后将不再显示在客户资料中。")
        color: Theme.mutedText
        font: Theme.font("bodyCompact", Ui.sx)
    }
    actions: [
        KitButton { objectName: "customerNoteDeleteCancel"; text: Loc.tr3("Cancel", "取消", "取消"); onClicked: confirm.answer(false) },
        KitButton { objectName: "customerNoteDeleteConfirm"; filled: true; danger: true; text: Loc.tr3("Delete", "刪除", "删除"); onClicked: confirm.answer(true) }
    ]
}

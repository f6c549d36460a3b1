import QtQuick
import QtQuick.Controls
import Glimmerpad

// The required note of a charge recorded as refunded on the terminal or resolved; a tap outside
// does not close it.
KitDialog {
    id: dialog
    objectName: "unbookedResolveNoteDialog"
    required property var vm
    title: vm.title
    dismissible: false
    panelWidth: Ui.w(480) + 2 * padding
    Connections {
        target: dialog.vm
        function onFinished() { dialog.answer(true) }
    }

    Text {
        width: parent.width
        text: dialog.vm.explanation
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.secondaryText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    FormFieldLabel {
        width: parent.width
        label: Loc.tr3("Note (required)", "備註（必填）", "备注（必填）")
    }
    TextArea {
        objectName: "unbookedNote"
        width: parent.width
        enabled: !dialog.vm.busy
        placeholderText: Loc.tr3("What was done, and by whom", "做了什麼、由誰處理", "做了什么、由谁处理")
        wrapMode: TextEdit.Wrap
        text: dialog.vm.note
        onTextChanged: if (dialog.vm.note !== text) dialog.vm.note = text
    }
    Text {
        width: parent.width
        horizontalAlignment: Text.AlignRight
        text: dialog.vm.note.length + "/500"
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
    Text {
        objectName: "unbookedSaveError"
        width: parent.width
        visible: text !== ""
        text: dialog.vm.errorText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.danger
        font: Theme.font("caption", Ui.sx)
    }
    DialogActionsRow {
        width: parent.width
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        primaryLabel: Loc.tr3("Save", "儲存", "保存")
        secondaryEnabled: !dialog.vm.busy
        primaryEnabled: dialog.vm.saveEnabled
        secondaryName: "unbookedNoteCancel"
        primaryName: "unbookedNoteSave"
        onSecondaryClicked: dialog.vm.cancel()
        onPrimaryClicked: dialog.vm.save()
    }
}

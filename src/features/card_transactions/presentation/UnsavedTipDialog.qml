import QtQuick
import Glimmerpad

// Asks before the selection leaves a card sale whose typed tip is not saved. Answers "discard",
// "save", or nothing when closed by a tap outside. The new card total comes from the live preview;
// Save Tip waits for it while the staff member may preview.
KitDialog {
    id: dialog
    objectName: "unsavedTipDialog"
    required property CardTipEntry vm
    title: vm.dialogTitle

    Text {
        objectName: "unsavedTipAmount"
        width: parent.width
        text: dialog.vm.unsavedLine
        textFormat: Text.PlainText
        color: Theme.text
        font: Theme.font("bodyStrong", Ui.sx)
    }
    Text {
        objectName: "unsavedTipNewTotal"
        width: parent.width
        text: dialog.vm.newTotalLine
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Text {
        objectName: "unsavedTipOrder"
        visible: dialog.vm.orderLine.length > 0
        width: parent.width
        text: dialog.vm.orderLine
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Text {
        objectName: "unsavedTipMessage"
        width: parent.width
        text: dialog.vm.dialogMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    DialogActionsRow {
        secondaryLabel: dialog.vm.discardLabel
        primaryLabel: dialog.vm.saveTipLabel
        primaryEnabled: dialog.vm.saveTipEnabled
        secondaryName: "unsavedTipDiscard"
        primaryName: "unsavedTipSave"
        onSecondaryClicked: dialog.answer("discard")
        onPrimaryClicked: { dialog.vm.takeShownTotal(); dialog.answer("save") }
    }
}

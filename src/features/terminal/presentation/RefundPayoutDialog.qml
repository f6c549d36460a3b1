import QtQuick
import Glimmerpad

// How a refund goes back to the guest: card, cash or one of the store's own payment types.
// A tap outside does not close it.
KitDialog {
    id: dialog
    objectName: "refundPayoutDialog"
    required property RefundPayoutDialogViewModel vm

    title: dialog.vm.title
    dismissible: false
    panelWidth: Math.min(Ui.w(560), parent ? parent.width - Ui.w(80) : Ui.w(560))

    Connections {
        target: dialog.vm
        function onClosed() { dialog.answer(true) }
    }

    Text {
        objectName: "refundPayoutDialogAmount"
        width: parent.width
        textFormat: Text.PlainText
        text: dialog.vm.amountText
        color: Theme.text
        font: Theme.font("titleLarge", Ui.sx)
    }
    RefundPayoutChoice {
        width: parent.width
        model: dialog.vm.choice
    }
    DialogActionsRow {
        secondaryLabel: dialog.vm.cancelLabel
        primaryLabel: dialog.vm.confirmLabel
        primaryDanger: dialog.vm.destructive
        secondaryName: "refundPayoutDialogCancel"
        primaryName: "refundPayoutDialogConfirm"
        onSecondaryClicked: dialog.vm.cancel()
        onPrimaryClicked: dialog.vm.confirm()
    }
}

import QtQuick
import Glimmerpad

// Refund a charged or kept online deposit, in full or in part, or keep it. `vm.finished(cents)`
// answers the cents (0 keeps it) or nothing; a tap outside answers nothing.
KitDialog {
    id: dialog
    objectName: "onlineDepositRefundDialog"
    required property OnlineDepositRefundDialogModel vm
    title: vm.title
    panelWidth: Ui.w(500)
    onDismissed: vm.cancel()
    Connections {
        target: dialog.vm
        function onFinished(value) { dialog.answer(value) }
    }

    Text {
        width: parent.width
        text: dialog.vm.headline
        textFormat: Text.PlainText
        color: Theme.text
        font: Theme.font("titleMedium", Ui.sx)
    }
    Text {
        width: parent.width
        visible: text.length > 0
        text: dialog.vm.subline
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    OptionRow {
        objectName: "onlineDepositRefundFull"
        visible: !dialog.vm.keepOnly
        boxed: false
        label: dialog.vm.fullLabel
        selected: dialog.vm.choice === DepositRefundDialogModel.Full
        onTapped: dialog.vm.choice = DepositRefundDialogModel.Full
    }
    OptionRow {
        objectName: "onlineDepositRefundPart"
        visible: !dialog.vm.keepOnly
        boxed: false
        label: Loc.tr3("Part refund", "部分退款", "部分退款")
        selected: dialog.vm.choice === DepositRefundDialogModel.Part
        onTapped: { dialog.vm.choice = DepositRefundDialogModel.Part; amount.forceActiveFocus() }
    }
    MoneyField {
        id: amount
        objectName: "onlineDepositRefundAmount"
        width: parent.width
        visible: dialog.vm.choice === DepositRefundDialogModel.Part
        label: Loc.tr3("Amount to refund", "退款金額", "退款金额")
        text: dialog.vm.partText
        onTextEdited: dialog.vm.partText = text
        onAccepted: dialog.vm.confirm()
    }
    Text {
        objectName: "onlineDepositRefundError"
        width: parent.width
        visible: text.length > 0
        text: dialog.vm.partError
        textFormat: Text.PlainText
        color: Theme.error
        font: Theme.font("bodyMedium", Ui.sx)
    }
    OptionRow {
        objectName: "onlineDepositRefundKeep"
        visible: dialog.vm.keepAllowed
        boxed: false
        label: Loc.tr3("Keep the deposit", "保留定金", "保留定金")
        selected: dialog.vm.choice === DepositRefundDialogModel.Keep
        onTapped: dialog.vm.choice = DepositRefundDialogModel.Keep
    }
    Text {
        width: parent.width
        visible: text.length > 0
        text: dialog.vm.keptNote
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.warning
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Text {
        width: parent.width
        text: Loc.tr3("The refund reaches the customer's card in minutes to days.", "退款會在數分鐘到數日內回到客人的卡。", "退款会在数分钟到数日内回到客人的卡。")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    DialogActionsRow {
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        secondaryName: "onlineDepositRefundCancel"
        primaryLabel: dialog.vm.confirmLabel
        primaryName: "onlineDepositRefundConfirm"
        primaryEnabled: dialog.vm.confirmEnabled
        onSecondaryClicked: dialog.vm.cancel()
        onPrimaryClicked: dialog.vm.confirm()
    }
}

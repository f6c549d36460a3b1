import QtQuick
import QtQuick.Layouts
import Glimmerpad

// What happens to the open part of a booking deposit: keep it, refund it all or refund a part.
// `vm.finished(cents)` answers the cents to refund (0 keeps it) or nothing. A tap outside does
// not close it.
KitDialog {
    id: dialog
    objectName: "depositRefundDialog"
    required property DepositRefundDialogModel vm
    dismissible: false
    panelWidth: Ui.w(540)
    Connections {
        target: dialog.vm
        function onFinished(value) { dialog.answer(value) }
    }

    RowLayout {
        width: parent.width
        Text {
            objectName: "depositRefundTitle"
            Layout.fillWidth: true
            text: dialog.vm.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font: Theme.font("dialogTitle", Ui.sx)
        }
        IconActionButton {
            objectName: "depositRefundClose"
            iconName: "close"
            onTapped: dialog.vm.back()
        }
    }
    Text {
        width: parent.width
        visible: text.length > 0
        text: dialog.vm.creditedNote
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    OptionRow {
        objectName: "depositRefundFull"
        visible: dialog.vm.canRefund
        label: dialog.vm.fullLabel
        selected: dialog.vm.choice === DepositRefundDialogModel.Full
        onTapped: dialog.vm.choice = DepositRefundDialogModel.Full
    }
    OptionRow {
        objectName: "depositRefundPart"
        visible: dialog.vm.canRefund
        label: Loc.tr3("Refund part", "退部分", "退部分")
        selected: dialog.vm.choice === DepositRefundDialogModel.Part
        onTapped: { dialog.vm.choice = DepositRefundDialogModel.Part; partField.forceActiveFocus() }
    }
    MoneyField {
        id: partField
        objectName: "depositRefundAmount"
        width: parent.width
        visible: dialog.vm.choice === DepositRefundDialogModel.Part
        label: Loc.tr3("Refund amount", "退款金額", "退款金额")
        text: dialog.vm.partText
        onTextEdited: dialog.vm.partText = text
    }
    Text {
        objectName: "depositRefundError"
        width: parent.width
        visible: text.length > 0
        text: dialog.vm.partError
        textFormat: Text.PlainText
        color: Theme.error
        font: Theme.font("bodyMedium", Ui.sx)
    }
    OptionRow {
        objectName: "depositRefundKeep"
        label: Loc.tr3("Keep the deposit", "不退，保留定金", "不退，保留定金")
        selected: dialog.vm.choice === DepositRefundDialogModel.Keep
        onTapped: dialog.vm.choice = DepositRefundDialogModel.Keep
    }
    Repeater {
        model: dialog.vm.notes
        delegate: Text {
            required property string modelData
            width: parent.width
            text: modelData
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
    DialogActionsRow {
        secondaryLabel: Loc.tr3("Back to details", "返回詳情", "返回详情")
        secondaryName: "depositRefundBack"
        primaryLabel: dialog.vm.confirmLabel
        primaryName: "depositRefundConfirm"
        primaryEnabled: dialog.vm.confirmEnabled
        onSecondaryClicked: dialog.vm.back()
        onPrimaryClicked: dialog.vm.confirm()
    }
}

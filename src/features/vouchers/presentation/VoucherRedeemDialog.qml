import QtQuick
import QtQuick.Layouts
import Glimmerpad

// Redeems a gift certificate on one service line: closes with true once the primary staged it,
// false on Cancel; a refusal stays in the dialog for another try. A tap outside does nothing.
KitDialog {
    id: dialog
    objectName: "voucherRedeemDialog"
    required property VoucherRedeemDialogViewModel vm
    dismissible: false
    panelWidth: Ui.w(480)

    Connections {
        target: dialog.vm
        function onFinished(redeemed) { dialog.answer(redeemed) }
    }

    Row {
        width: parent.width
        spacing: Ui.w(Theme.spaceMd)
        AppIcon { name: "ticket"; color: Theme.accent; size: Ui.r(26); anchors.verticalCenter: parent.verticalCenter }
        Text {
            width: parent.width - Ui.r(26) - Ui.w(Theme.spaceMd)
            anchors.verticalCenter: parent.verticalCenter
            text: Loc.tr3("Redeem Gift Certificate", "核銷服務券", "核销服务券")
            wrapMode: Text.Wrap
            color: Theme.text
            font: Theme.font("dialogTitle", Ui.sx)
        }
    }
    Text {
        objectName: "voucherRedeemInstruction"
        width: parent.width
        text: Loc.tr3("Enter the serial printed on the Gift Certificate for " + dialog.vm.serviceName + ".",
                      "輸入「" + dialog.vm.serviceName + "」服務券上印的序號。",
                      "输入「" + dialog.vm.serviceName + "」服务券上印的序号。")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    VoucherSerialField {
        width: parent.width
        fieldName: "voucherRedeemSerialField"
        enabled: !dialog.vm.busy
        errorText: dialog.vm.errorText
        onEdited: (text) => dialog.vm.setSerial(text)
        onSubmitted: dialog.vm.redeem()
    }
    DialogActionsRow {
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        primaryLabel: dialog.vm.busy ? "…" : Loc.tr3("Redeem", "核銷", "核销")
        primaryEnabled: dialog.vm.canRedeem
        secondaryEnabled: !dialog.vm.busy
        secondaryName: "voucherRedeemCancel"
        primaryName: "voucherRedeemConfirm"
        onSecondaryClicked: dialog.vm.cancel()
        onPrimaryClicked: dialog.vm.redeem()
    }
}

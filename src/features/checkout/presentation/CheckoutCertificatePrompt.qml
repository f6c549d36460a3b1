import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The serial of a gift certificate to redeem on the sale. It stays open with the refusal shown
// until a redemption lands or the cashier cancels.
Rectangle {
    id: card
    objectName: "checkoutCertificatePrompt"
    required property CheckoutDialogViewModel vm
    required property var info
    width: Ui.w(480)
    height: column.implicitHeight + Ui.h(48)
    radius: Ui.r(20)
    color: Theme.surface
    border.color: Theme.border
    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(24) }
        spacing: Ui.h(12)
        Text {
            Layout.fillWidth: true
            text: Loc.tr3("Redeem Gift Certificate", "核銷服務券", "核销服务券")
            wrapMode: Text.Wrap
            color: Theme.text
            font: Theme.font("dialogTitle", Ui.sx)
        }
        Text {
            Layout.fillWidth: true
            text: Loc.tr3("Enter the serial printed on the Gift Certificate. It covers one service of its kind on this sale.",
                          "輸入服務券上印的序號，可抵此單上一項相同的服務。", "输入服务券上印的序号，可抵此单上一项相同的服务。")
            wrapMode: Text.Wrap
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        VoucherSerialField {
            id: serial
            fieldName: "checkoutRedeemSerialField"
            Layout.fillWidth: true
            errorText: card.info.error || ""
            onSubmitted: if (VoucherSerialFormat.canonical(serial.text).length > 0) card.vm.answerPrompt(serial.text)
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            KitButton { objectName: "checkoutRedeemCancel"; text: Loc.cancel; onClicked: card.vm.dismissPrompt() }
            KitButton {
                objectName: "checkoutRedeemConfirm"
                filled: true
                enabled: VoucherSerialFormat.canonical(serial.text).length > 0
                text: Loc.tr3("Redeem", "核銷", "核销")
                onClicked: card.vm.answerPrompt(serial.text)
            }
        }
    }
}

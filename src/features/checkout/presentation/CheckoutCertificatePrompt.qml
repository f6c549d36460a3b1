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
        DialogField {
            id: serial
            objectName: "checkoutCertificateSerial"
            Layout.fillWidth: true
            placeholderText: Loc.tr3("Certificate number", "服務券號碼", "服务券号码")
        }
        Text {
            objectName: "checkoutCertificateError"
            Layout.fillWidth: true
            visible: text.length > 0
            text: card.info.error || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.error
            font: Theme.font("bodyMedium", Ui.sx)
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            KitButton { text: Loc.cancel; onClicked: card.vm.dismissPrompt() }
            KitButton {
                objectName: "checkoutCertificateRedeem"
                filled: true
                enabled: serial.text.trim().length > 0
                text: Loc.tr3("Redeem", "核銷", "核销")
                onClicked: card.vm.answerPrompt(serial.text)
            }
        }
    }
}

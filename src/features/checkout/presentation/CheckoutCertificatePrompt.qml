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
            text: card.info.title || ""
            wrapMode: Text.Wrap
            color: Theme.text
            font: Theme.font("dialogTitle", Ui.sx)
        }
        DialogField {
            id: serial
            objectName: "checkoutCertificateSerial"
            Layout.fillWidth: true
            placeholderText: card.info.placeholder || ""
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
            KitButton { text: card.info.cancel || Loc.cancel; onClicked: card.vm.dismissPrompt() }
            KitButton {
                objectName: "checkoutCertificateRedeem"
                filled: true
                enabled: serial.text.trim().length > 0
                text: card.info.confirm || ""
                onClicked: card.vm.answerPrompt(serial.text)
            }
        }
    }
}

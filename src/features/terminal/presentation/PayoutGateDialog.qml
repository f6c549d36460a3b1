import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A manager decides whether the guest received an unconfirmed card refund. Only its buttons close
// it; while the manager's PIN is asked every button waits.
KitDialog {
    id: dialog
    objectName: "payoutGateDialog"
    required property PayoutGateViewModel vm

    title: dialog.vm.title
    dismissible: false
    panelWidth: Math.min(Ui.w(560), parent ? parent.width - Ui.w(80) : Ui.w(560))

    Connections {
        target: dialog.vm
        function onClosed() { dialog.answer(true) }
    }

    Text {
        objectName: "payoutGateBody"
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: dialog.vm.body
        color: Theme.text
        font: Theme.font("bodyMedium", Ui.sx)
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(8)
        KitButton {
            objectName: "refundPayoutDecideLater"
            text: dialog.vm.laterLabel
            enabled: !dialog.vm.busy
            border.width: 0
            onClicked: dialog.vm.decideLater()
        }
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "refundPayoutGuestNotReceived"
            text: dialog.vm.notReceivedLabel
            enabled: !dialog.vm.busy
            danger: true
            onClicked: dialog.vm.decideNotReceived()
        }
        KitButton {
            objectName: "refundPayoutGuestReceived"
            text: dialog.vm.receivedLabel
            enabled: !dialog.vm.busy && dialog.vm.canReceive
            filled: true
            onClicked: dialog.vm.decideReceived()
        }
    }
}

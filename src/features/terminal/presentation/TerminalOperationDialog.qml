import QtQuick
import QtQuick.Controls
import Glimmerpad

// A card operation in progress and its outcome. It has no button and ignores taps outside and the
// back gesture: it closes itself when its view-model finishes.
KitDialog {
    id: dialog
    objectName: "terminalOperationDialog"
    required property TerminalOperationViewModel vm

    title: dialog.vm.title
    dismissible: false
    panelWidth: Math.min(Ui.w(440), parent ? parent.width - Ui.w(80) : Ui.w(440))

    Connections {
        target: dialog.vm
        function onFinished() { dialog.answer(true) }
    }

    Item {
        width: parent.width
        height: Ui.h(64)
        BusyIndicator {
            objectName: "terminalOperationSpinner"
            anchors.centerIn: parent
            visible: dialog.vm.state === TerminalOperationViewModel.Running
            running: visible
            width: Ui.r(48)
            height: Ui.r(48)
            palette.dark: Theme.accent
        }
        AppIcon {
            objectName: "terminalOperationIcon"
            anchors.centerIn: parent
            visible: dialog.vm.state !== TerminalOperationViewModel.Running
            size: Ui.r(48)
            name: {
                switch (dialog.vm.state) {
                case TerminalOperationViewModel.Approved: return "check-circle"
                case TerminalOperationViewModel.NoConnection: return "wifi-off"
                case TerminalOperationViewModel.Declined: return "block"
                default: return "help"
                }
            }
            color: {
                switch (dialog.vm.state) {
                case TerminalOperationViewModel.Approved: return Theme.success
                case TerminalOperationViewModel.Unknown: return dialog.vm.unknownColor
                default: return Theme.error
                }
            }
        }
    }
    Text {
        objectName: "terminalOperationText"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: dialog.vm.text
        color: Theme.text
        font: Theme.font("bodyMedium", Ui.sx)
    }
}

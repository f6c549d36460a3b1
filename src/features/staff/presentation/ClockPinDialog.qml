import QtQuick
import QtQuick.Controls
import Glimmerpad

// The clock PIN dialog over a 55 % black barrier, on the dialog host; a tap outside closes it
// without a result. After a toggle it answers {clockIn, title, message}, the feedback to show.
Popup {
    id: dialog
    objectName: "clockPinDialog"
    required property ClockPinDialogViewModel vm
    signal result(var value)
    property bool answered: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    background: Item {}
    Overlay.modal: Rectangle { color: Theme.scrimStrong }
    onAboutToShow: { answered = false; vm.clear() }

    Connections {
        target: dialog.vm
        function onCancelled() { dialog.close() }
        function onFinished(kind, title, message) {
            dialog.answered = true
            dialog.close()
            dialog.result({ clockIn: kind === ClockPinDialogViewModel.ClockIn, title: title, message: message })
        }
    }
    contentItem: ClockPinCard { vm: dialog.vm }
    onClosed: if (!answered) { answered = true; result(undefined) }
}

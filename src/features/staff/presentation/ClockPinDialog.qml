import QtQuick
import QtQuick.Controls
import Glimmerpad

// The clock PIN dialog over a 55 % black barrier; a tap outside closes it without a result.
// `finished(clockIn, title, message)` comes after a toggle; `dismissed()` when closed without one.
Popup {
    id: dialog
    objectName: "clockPinDialog"
    required property ClockPinDialogViewModel vm
    signal finished(bool clockIn, string title, string message)
    signal dismissed()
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
            dialog.finished(kind === ClockPinDialogViewModel.ClockIn, title, message)
        }
    }
    contentItem: ClockPinCard { vm: dialog.vm }
    onClosed: if (!answered) dismissed()
}

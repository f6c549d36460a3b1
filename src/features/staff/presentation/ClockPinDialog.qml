import QtQuick
import QtQuick.Controls
import Glimmerpad

// The clock PIN dialog over a 55 % black barrier; a tap outside closes it without a result.
// `finished(clockIn, title, message)` comes after a toggle; `dismissed()` when closed without one.
Popup {
    id: dialog
    objectName: "clockPinDialog"
    signal finished(bool clockIn, string title, string message)
    signal dismissed()
    property bool answered: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    background: Item {}
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }
    onAboutToShow: { answered = false; pinVm.clear() }

    contentItem: ClockPinCard {
        vm: ClockPinDialogViewModel {
            id: pinVm
            onCancelled: dialog.close()
            onFinished: (kind, title, message) => {
                dialog.answered = true
                dialog.close()
                dialog.finished(kind === ClockPinDialogViewModel.ClockIn, title, message)
            }
        }
    }
    onClosed: if (!answered) dismissed()
}

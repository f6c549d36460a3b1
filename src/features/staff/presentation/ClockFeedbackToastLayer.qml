import QtQuick
import Glimmerpad

// Where clock toasts appear: each call shows its own toast (newest on top); none is queued.
Item {
    id: layer
    objectName: "clockFeedbackToastLayer"
    anchors.fill: parent
    z: 1000

    function show(clockIn, title, message) {
        const toast = toastComponent.createObject(layer, { clockIn: clockIn, title: title, message: message })
        toast.done.connect(() => toast.destroy())
        return toast
    }
    // The clock PIN dialog; a toggle ends in its feedback toast and `toggled()`.
    signal toggled()
    function askPin() {
        const dialog = pinComponent.createObject(layer)
        dialog.finished.connect((clockIn, title, message) => { layer.toggled(); layer.show(clockIn, title, message) })
        dialog.closed.connect(() => dialog.destroy())
        dialog.open()
        return dialog
    }
    Component { id: toastComponent; ClockFeedbackToast {} }
    Component { id: pinComponent; ClockPinDialog {} }
}

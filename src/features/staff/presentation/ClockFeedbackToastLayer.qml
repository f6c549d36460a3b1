import QtQuick
import Glimmerpad

// Where clock toasts appear: each call shows its own toast (newest on top); none is queued.
Item {
    id: layer
    objectName: "clockFeedbackToastLayer"
    anchors.fill: parent
    z: 1000
    // The shift badge, whose clock PIN dialog the layer asks with.
    required property ShiftBadgeViewModel vm

    // Open PIN dialogs and toasts; `settled()` when the last of them is gone.
    property int busy: 0
    signal settled()
    function release() {
        busy -= 1
        if (busy === 0)
            settled()
    }

    function show(clockIn, title, message) {
        const toast = toastComponent.createObject(layer, { clockIn: clockIn, title: title, message: message })
        busy += 1
        toast.done.connect(() => { toast.destroy(); layer.release() })
        return toast
    }
    // The clock PIN dialog; a toggle ends in its feedback toast and `toggled()`.
    signal toggled()
    function askPin() {
        const dialog = pinComponent.createObject(layer, { vm: layer.vm.clockPin })
        busy += 1
        dialog.finished.connect((clockIn, title, message) => { layer.toggled(); layer.show(clockIn, title, message) })
        dialog.closed.connect(() => { dialog.destroy(); layer.release() })
        dialog.open()
        return dialog
    }
    Component { id: toastComponent; ClockFeedbackToast {} }
    Component { id: pinComponent; ClockPinDialog {} }
}

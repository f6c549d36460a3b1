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
    Component { id: toastComponent; ClockFeedbackToast {} }
}

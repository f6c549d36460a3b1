import QtQuick
import QtQuick.Controls
import Glimmerpad

// The amount keypad of a card refund, starting at and limited to what may still go back to the
// card: answers whole cents, or nothing when closed without one.
Popup {
    id: dialog
    objectName: "refundAmountDialog"
    property string title
    property var initial
    property var maxValue
    signal result(var value)
    property bool answered: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    background: Item {}
    Overlay.modal: Rectangle { color: Theme.scrim }

    contentItem: AmountNumpad {
        id: pad
        title: dialog.title
        Component.onCompleted: { vm.maxValue = dialog.maxValue; vm.initial = dialog.initial; vm.reset() }
        onCancelled: dialog.close()
        onSubmitted: cents => { dialog.answered = true; dialog.close(); dialog.result(cents) }
    }
    onClosed: if (!answered) { answered = true; result(undefined) }
}

import QtQuick
import QtQuick.Controls
import Glimmerpad

// The keypad as a dialog that a tap outside closes: `open(title, options)` shows it;
// `finished(cents)` answers the confirmed amount in whole cents, or undefined when it was closed
// without one. Options, in dollars as shown: allowDecimal (true), initial, maxValue, prefix ("$"),
// subtitle, suffix ("").
Popup {
    id: dialog
    objectName: "amountNumpadDialog"
    signal finished(var value)
    property bool answered: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    background: Item {}
    Overlay.modal: Rectangle { color: Theme.scrim }

    function open(title, options) {
        const o = options || {}
        answered = false
        pad.title = title
        pad.subtitle = o.subtitle || ""
        pad.quickAmounts = []
        pad.showChange = false
        pad.vm.prefix = o.prefix === undefined ? "$" : o.prefix
        pad.vm.suffix = o.suffix || ""
        pad.vm.allowDecimal = o.allowDecimal === undefined ? true : o.allowDecimal
        pad.vm.maxValue = o.maxValue
        pad.vm.confirmEnabled = true
        pad.vm.initial = o.initial
        pad.vm.reset()
        visible = true
    }

    contentItem: AmountNumpad {
        id: pad
        onCancelled: dialog.close()
        onSubmitted: cents => { dialog.answered = true; dialog.close(); dialog.finished(cents) }
    }
    onClosed: if (!answered) finished(undefined)
}

import QtQuick
import QtQuick.Controls
import Glimmerpad

// The amount keypad as a dialog that answers whole cents, or nothing when closed without one.
Popup {
    id: dialog
    objectName: "frontDeskAmountDialog"
    property string title
    property string subtitle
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
        subtitle: dialog.subtitle
        onCancelled: dialog.close()
        onSubmitted: cents => { dialog.answered = true; dialog.close(); dialog.result(cents) }
    }
    onClosed: if (!answered) { answered = true; result(undefined) }
}

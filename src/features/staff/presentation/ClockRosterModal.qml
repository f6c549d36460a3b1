import QtQuick
import QtQuick.Controls
import Glimmerpad

// The clock roster as a modal card over a dimmed screen, on the dialog host: it answers true for
// "Clock In / Out" (the PIN dialog comes next), nothing when closed.
Popup {
    id: modal
    objectName: "clockRosterModal"
    required property ClockRosterViewModel vm
    signal result(var value)
    property bool answered: false
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    background: Item {}
    Overlay.modal: Rectangle { color: Theme.scrimLight }
    contentItem: ClockRoster {
        id: roster
        vm: modal.vm
        onCloseRequested: modal.close()
        onClockToggleRequested: {
            modal.answered = true
            modal.close()
            modal.result(true)
        }
    }
    onClosed: if (!answered) { answered = true; result(undefined) }
}

import QtQuick
import QtQuick.Controls
import Glimmerpad

// The clock roster as a modal card over a dimmed screen; gone once closed.
Popup {
    id: modal
    objectName: "clockRosterModal"
    required property ClockRosterViewModel vm
    property Item toastLayer: null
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
        toastLayer: modal.toastLayer
        onCloseRequested: modal.close()
    }
    onClosed: destroy()
}

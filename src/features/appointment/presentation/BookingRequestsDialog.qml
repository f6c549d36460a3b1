import QtQuick
import QtQuick.Controls
import Glimmerpad

// The inbox as a centred dialog: at most 460 wide and 70 % of the screen's height.
Popup {
    id: dialog
    objectName: "bookingRequestsDialog"
    required property BookingRequestsViewModel vm
    signal result(var value)
    property bool answered: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    width: parent ? Math.min(Ui.w(460), parent.width - 2 * Ui.w(40)) : 0
    height: parent ? Math.min(parent.height * 0.7, parent.height - 2 * Ui.h(40)) : 0
    padding: Ui.w(20)
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: Theme.scrim }
    onClosed: if (!answered) { answered = true; result(undefined) }
    Connections {
        target: dialog.vm
        function onCloseRequested() { dialog.close() }
    }
    background: Rectangle {
        radius: Ui.r(16)
        color: Theme.panelBackground
        border.width: 1
        border.color: Theme.border
    }
    contentItem: BookingRequestsView { vm: dialog.vm }
}

import QtQuick
import QtQuick.Controls
import Glimmerpad

// The confirmation of a new owner PIN over the same dimmed barrier as the reset dialog; a tap
// outside does not close it. It closes itself after its display time and answers `result(true)`.
Popup {
    id: dialog
    objectName: "ownerPinResetSuccessDialog"
    required property OwnerPinResetSuccessViewModel vm
    signal result(var value)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    background: Item {}
    Overlay.modal: Rectangle { color: Theme.scrim }

    // The card keeps its own size; the popup follows it.
    contentItem: Item {
        implicitWidth: content.item ? content.item.width : 0
        implicitHeight: content.item ? content.item.height : 0
        Loader {
            id: content
            active: dialog.visible
            sourceComponent: OwnerPinResetSuccessCard {
                vm: dialog.vm
                onDone: { dialog.close(); dialog.result(true) }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Glimmerpad

// The owner PIN reset dialog over a dimmed barrier that a tap does not close: it ends with
// `verified(token, staffId)` or `cancelled()`.
Popup {
    id: dialog
    objectName: "ownerPinResetDialog"
    signal verified(string token, var staffId)
    signal cancelled()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    background: Item {}
    Overlay.modal: Rectangle { color: Theme.scrim }

    contentItem: Loader {
        id: content
        active: dialog.visible
        sourceComponent: OwnerPinResetCard {
            vm: OwnerPinResetDialogViewModel {
                onCancelled: { dialog.close(); dialog.cancelled() }
                onFinished: (token, staffId) => { dialog.close(); dialog.verified(token, staffId) }
            }
        }
    }
}

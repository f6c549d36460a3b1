import QtQuick
import QtQuick.Controls
import Glimmerpad

// The owner PIN reset dialog over a dimmed barrier that a tap does not close: it ends with
// `verified(token, staffId)` or `cancelled()`, and with `result`: {token, staffId}, or null when
// cancelled.
Popup {
    id: dialog
    objectName: "ownerPinResetDialog"
    required property OwnerPinResetDialogViewModel vm
    signal verified(string token, var staffId)
    signal cancelled()
    signal result(var value)

    Connections {
        target: dialog.vm
        function onCancelled() { dialog.close(); dialog.cancelled(); dialog.result(null) }
        function onFinished(token, staffId) {
            dialog.close()
            dialog.verified(token, staffId)
            dialog.result({ token: token, staffId: staffId })
        }
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    background: Item {}
    Overlay.modal: Rectangle { color: Theme.scrim }

    // The card keeps its own size (it grows and shrinks with its step); the popup follows it. A
    // Loader resized by the popup would squeeze the card to its zero implicit width.
    contentItem: Item {
        implicitWidth: content.item ? content.item.width : 0
        implicitHeight: content.item ? content.item.height : 0
        Loader {
            id: content
            active: dialog.visible
            sourceComponent: OwnerPinResetCard { vm: dialog.vm }
        }
    }
}

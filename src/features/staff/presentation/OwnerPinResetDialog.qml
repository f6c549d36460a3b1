pragma ComponentBehavior: Bound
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

    // The card keeps its own size (it grows and shrinks with its step); the popup follows it. It is
    // made while the dialog shows (a Repeater of one: Qt 6.4's Loader refuses a bound component).
    contentItem: Item {
        id: holder
        property Item card: null
        implicitWidth: holder.card ? holder.card.width : 0
        implicitHeight: holder.card ? holder.card.height : 0
        Repeater {
            model: dialog.visible ? 1 : 0
            onItemAdded: (index, item) => holder.card = item
            onItemRemoved: (index, item) => { if (holder.card === item) holder.card = null }
            delegate: OwnerPinResetCard { vm: dialog.vm }
        }
    }
}

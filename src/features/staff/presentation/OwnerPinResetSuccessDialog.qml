pragma ComponentBehavior: Bound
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

    // The card keeps its own size; the popup follows it. It is made while the dialog shows (a
    // Repeater of one: Qt 6.4's Loader refuses a bound component).
    contentItem: Item {
        id: holder
        property Item card: null
        implicitWidth: holder.card ? holder.card.width : 0
        implicitHeight: holder.card ? holder.card.height : 0
        Repeater {
            model: dialog.visible ? 1 : 0
            onItemAdded: (index, item) => holder.card = item
            onItemRemoved: (index, item) => { if (holder.card === item) holder.card = null }
            delegate: OwnerPinResetSuccessCard {
                vm: dialog.vm
                onDone: { dialog.close(); dialog.result(true) }
            }
        }
    }
}

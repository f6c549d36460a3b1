pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The checkout dialog of one sale as the dialog host shows it: a cover over every screen, placed on
// the root overlay itself, so every popup (the dialogs open when it came, which stand aside for it,
// and those it opens) stays above it. It answers, with nothing, once its sale has closed. The host
// closes it as its own close button does: the sale asks first when there is anything to lose.
Item {
    id: cover
    required property CheckoutDialogViewModel vm
    signal result(var value)
    anchors.fill: parent
    // Gone from view the moment its sale closes, before the layer lets it go.
    visible: cover.vm.open

    function requestClose() {
        cover.vm.closeWithConfirm()
    }

    CheckoutDialog {
        anchors.fill: parent
        vm: cover.vm
    }
    Connections {
        target: cover.vm
        function onClosedChanged() {
            if (!cover.vm.open)
                cover.result(undefined)
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Shows the checkout dialog of the launcher's current sale above every screen: made when a sale
// starts, gone when it ends. A Repeater over the sale makes it rather than a Loader (Qt 6.4's Loader
// builds its item in a context of its own, which a bound component refuses); the dialog keeps its
// sale's view-model while it goes, so it never reads a cleared one.
Item {
    id: host
    property var launcher
    visible: launcher !== null && launcher !== undefined && launcher.current !== null
    Repeater {
        model: host.launcher && host.launcher.current ? [host.launcher.current] : []
        delegate: CheckoutDialog {
            required property CheckoutDialogViewModel modelData
            anchors.fill: parent
            vm: modelData
        }
    }
}

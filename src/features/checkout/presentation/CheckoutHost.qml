import QtQuick
import Glimmerpad

// Shows the checkout dialog of the launcher's current sale above every screen.
Item {
    id: host
    property var launcher
    visible: launcher !== null && launcher !== undefined && launcher.current !== null
    Loader {
        anchors.fill: parent
        active: host.visible
        sourceComponent: CheckoutDialog { vm: host.launcher.current }
    }
}

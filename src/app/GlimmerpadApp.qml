import QtQuick
import Glimmerpad

// The running application: the screen of the router's current location, inside the touch
// keyboard's focus anchor. Dialogs open on the overlay above every screen.
WindowsKeyboardAnchor {
    id: app
    objectName: "glimmerpadApp"
    required property AppShell shell
    guard: shell.keyboardGuard

    RouterView {
        anchors.fill: parent
        router: app.shell.router
        scaffold: app.shell.scaffold
    }

    // The root navigator: dialogs and sheets of every screen open above this.
    Item {
        id: overlay
        objectName: "rootOverlay"
        anchors.fill: parent
        z: 900
        Component.onCompleted: app.shell.dialogs.attach(overlay)
        Component.onDestruction: if (app.shell.dialogs) app.shell.dialogs.detach(overlay)
    }
}

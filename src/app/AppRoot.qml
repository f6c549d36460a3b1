pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// What the window shows for a shell: nothing while it boots, the boot-failure screen when start-up
// failed, the application once it runs. Toasts draw above all of it.
Rectangle {
    id: root
    objectName: "appRootFrame"
    property AppShell shell

    color: Theme.pageBackground

    // The design canvas follows the window.
    Binding {
        target: Ui
        property: "windowSize"
        value: Qt.size(root.width, root.height)
        when: root.width > 0 && root.height > 0
    }

    // Repeaters of one rather than a Loader: Qt 6.4's Loader builds its item in a context of its
    // own, which a bound component refuses.
    Repeater {
        model: root.shell && root.shell.state === AppShell.Running ? 1 : 0
        delegate: GlimmerpadApp {
            anchors.fill: parent
            shell: root.shell
        }
    }
    Repeater {
        model: root.shell && root.shell.state === AppShell.Failed ? 1 : 0
        delegate: BootFailureScreen {
            anchors.fill: parent
            errorText: root.shell.errorText
            databaseFailure: root.shell.databaseFailure
            onRetry: root.shell.retry()
        }
    }

    // Toasts draw above every screen.
    ToastHost {
        anchors.fill: parent
        z: 1000
    }

    Connections {
        target: root.Window.window
        function onFrameSwapped() {
            if (root.shell)
                root.shell.frameShown()
        }
    }
    // Key-downs and pointer-downs anywhere in the window are user activity.
    readonly property var window: root.Window.window
    onWindowChanged: if (root.shell && root.window) root.shell.watchWindow(root.window)
    onShellChanged: if (root.shell && root.window) root.shell.watchWindow(root.window)
}

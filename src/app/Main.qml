import QtQuick
import Glimmerpad

// The root of everything the application draws; the host puts it into its window. It starts the
// application (the shell runs start-up) and shows what the shell says.
AppRoot {
    id: root
    objectName: "appRoot"
    required property HostBridge hostBridge

    shell: AppShell {
        hostBridge: root.hostBridge
    }
}

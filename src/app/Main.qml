import QtQuick
import Glimmerpad

// The root of everything the application draws. The host puts it into its window.
Rectangle {
    id: root
    objectName: "appRoot"
    required property HostBridge hostBridge

    color: Theme.pageBackground

    // The design canvas follows the window.
    Binding {
        target: Ui
        property: "windowSize"
        value: Qt.size(root.width, root.height)
        when: root.width > 0 && root.height > 0
    }

    Text {
        objectName: "productName"
        anchors.centerIn: parent
        text: "Glimmerpad"
        textFormat: Text.PlainText
        font.family: Theme.sansFamily
        font.pixelSize: Ui.font(48)
        color: Theme.text
    }

    // Toasts draw above every screen.
    ToastHost {
        anchors.fill: parent
        z: 1000
    }
}

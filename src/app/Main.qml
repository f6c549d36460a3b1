import QtQuick
import Glimmerpad

// The root of everything the application draws. The host puts it into its window.
Rectangle {
    id: root
    objectName: "appRoot"
    required property HostBridge hostBridge

    color: "#F6F1EC"

    Text {
        objectName: "productName"
        anchors.centerIn: parent
        text: "Glimmerpad"
        textFormat: Text.PlainText
        font.family: "Inter"
        font.pixelSize: 48
        color: "#2B2320"
    }
}

import QtQuick
import Glimmerpad

// One round key of a keypad: "0"-"9", "C" or "⌫". It shrinks to 0.92 while pressed (80 ms);
// a completed tap gives a light haptic and then runs `tapped`.
Item {
    id: key
    property string label
    property bool dark: Theme.dark
    signal tapped(string label)

    objectName: "numpadKey_" + (label === "⌫" ? "backspace" : label)
    implicitWidth: Ui.r(72)
    implicitHeight: Ui.r(72)

    Rectangle {
        id: face
        anchors.centerIn: parent
        width: Math.min(key.width, key.height)
        height: width
        radius: width / 2
        color: Theme.raisedFill
        border.width: 1
        border.color: Theme.controlOutline
        scale: area.pressed ? 0.92 : 1
        Behavior on scale { enabled: Theme.animateChanges; NumberAnimation { duration: 80 } }

        Text {
            anchors.centerIn: parent
            visible: key.label !== "⌫"
            text: key.label
            color: Theme.controlText
            font: Theme.font("numpadDigit", Ui.sx)
        }
        AppIcon {
            anchors.centerIn: parent
            visible: key.label === "⌫"
            name: "backspace"
            color: Theme.controlText
            size: Ui.r(26)
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: {
            AppHaptics.lightImpact()
            key.tapped(key.label)
        }
    }
}

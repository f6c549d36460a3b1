pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The sign-in keypad: 1-9, "C" (clear, in the error colour), 0 and backspace. Every tap calls its
// signal at once; the pressed look (90 %, darker fill) lasts 100 ms.
Grid {
    id: keypad
    signal digit(string digit)
    signal backspace()
    signal clear()

    objectName: "pinLoginKeypad"
    // No key of the pad is ever written to the log.
    Capture.excluded: true
    columns: 3
    columnSpacing: Ui.w(24)
    rowSpacing: Ui.h(14)

    Repeater {
        model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "0", "⌫"]
        delegate: Item {
            id: key
            required property string modelData
            property bool pressed: false
            objectName: modelData === "⌫" ? "pin-key-backspace" : "pin-key-" + modelData
            width: Ui.r(76)
            height: Ui.r(76)
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                scale: key.pressed ? 0.9 : 1
                Behavior on scale { enabled: Theme.animateChanges; NumberAnimation { duration: 80 } }
                color: key.pressed ? Theme.pressedFill : Theme.cardSurface
                border.width: Theme.dark ? 0 : 1
                border.color: Theme.border
                Text {
                    anchors.centerIn: parent
                    visible: key.modelData !== "⌫"
                    text: key.modelData
                    textFormat: Text.PlainText
                    color: key.modelData === "C" ? Theme.danger : Theme.text
                    font: Theme.font("keypadDigit", Ui.sx)
                }
                AppIcon {
                    anchors.centerIn: parent
                    visible: key.modelData === "⌫"
                    name: "backspace"
                    color: Theme.text
                    size: Ui.r(26)
                }
            }
            Timer { id: release; interval: 100; onTriggered: key.pressed = false }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    // The pressed look is part of the theme's motion: without it a tap shows at once as done.
                    key.pressed = Theme.animateChanges
                    release.restart()
                    if (key.modelData === "⌫") keypad.backspace()
                    else if (key.modelData === "C") keypad.clear()
                    else keypad.digit(key.modelData)
                }
            }
        }
    }
}

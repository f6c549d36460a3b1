pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The PIN pad of the PIN dialogs: 1 2 3 / 4 5 6 / 7 8 9 / C 0 ⌫. A key calls its signal at the
// moment of the tap; the pressed look lasts 100 ms.
Grid {
    id: pad
    property real keySize: Ui.r(64)
    signal digit(string digit)
    signal backspace()
    signal clear()

    objectName: "pinNumpad"
    // No key of the pad is ever written to the log.
    Capture.excluded: true
    columns: 3
    columnSpacing: Ui.w(20)
    rowSpacing: Ui.h(12)

    Repeater {
        model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "0", "⌫"]
        delegate: Item {
            id: key
            required property string modelData
            property bool pressed: false
            readonly property color accent: Theme.accent
            objectName: "pinNumpadKey_" + (modelData === "⌫" ? "backspace" : modelData)
            width: pad.keySize
            height: pad.keySize

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                scale: key.pressed ? 0.9 : 1
                Behavior on scale { enabled: Theme.animateChanges; NumberAnimation { duration: 80 } }
                color: key.pressed ? Theme.withAlpha(key.accent, 0.18) : Theme.raisedFill
                border.width: 1
                border.color: key.pressed ? key.accent : Theme.border
                Text {
                    anchors.centerIn: parent
                    visible: key.modelData !== "⌫"
                    text: key.modelData
                    textFormat: Text.PlainText
                    color: key.modelData === "C" ? Theme.error : key.accent
                    font: Theme.font("numpadDigit", Ui.sx)
                }
                AppIcon {
                    anchors.centerIn: parent
                    visible: key.modelData === "⌫"
                    name: "backspace"
                    color: key.accent
                    size: Ui.r(24)
                }
            }
            Timer { id: release; interval: 100; onTriggered: key.pressed = false }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    AppHaptics.selectionClick()
                    // The pressed look is part of the theme's motion: without it a tap shows at once as done.
                    key.pressed = Theme.animateChanges
                    release.restart()
                    if (key.modelData === "⌫") pad.backspace()
                    else if (key.modelData === "C") pad.clear()
                    else pad.digit(key.modelData)
                }
            }
        }
    }
}

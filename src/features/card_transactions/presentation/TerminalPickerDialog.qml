pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A list of the terminals with open card rows that this device does not settle itself; choosing one
// answers its index, a tap outside answers nothing.
KitDialog {
    id: dialog
    objectName: "terminalPickerDialog"
    // One label per terminal: address · count · total.
    property var options: []

    Column {
        width: parent.width
        spacing: Ui.h(Theme.spaceXs)
        Repeater {
            model: dialog.options
            delegate: Rectangle {
                id: option
                required property var modelData
                required property int index
                objectName: "terminalPickerOption-" + index
                width: parent ? parent.width : 0
                height: Ui.h(52)
                radius: Ui.r(Theme.radiusMd)
                color: optionArea.pressed ? Theme.pressedFill : Theme.raisedFill
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    x: Ui.w(Theme.spaceLg)
                    width: parent.width - 2 * Ui.w(Theme.spaceLg)
                    text: option.modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font: Theme.font("bodyLarge", Ui.sx)
                }
                MouseArea {
                    id: optionArea
                    anchors.fill: parent
                    onClicked: dialog.answer(option.index)
                }
            }
        }
    }
}

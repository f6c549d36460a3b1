pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The drawer count by bills and coins: one row per denomination with its count field (digits only,
// at most four) and its line value.
Column {
    id: counter
    objectName: "cashDenominationCounter"
    required property SessionCloseoutViewModel vm
    spacing: Ui.h(4)
    Repeater {
        model: counter.vm.counterRows.length
        Row {
            id: row
            required property int index
            readonly property var line: counter.vm.counterRows[index]
            spacing: Ui.w(8)
            Text {
                width: Ui.w(56)
                anchors.verticalCenter: parent.verticalCenter
                text: row.line.label
                color: Theme.text
                font: Theme.font("bodyMedium", Ui.sx)
            }
            TextField {
                objectName: "denominationCount" + row.index
                width: Ui.w(88)
                height: Ui.h(36)
                horizontalAlignment: TextInput.AlignRight
                inputMethodHints: Qt.ImhDigitsOnly
                validator: RegularExpressionValidator { regularExpression: /^\d{0,4}$/ }
                placeholderText: "0"
                color: Theme.text
                placeholderTextColor: Theme.hintText
                font: Theme.font("bodyMedium", Ui.sx)
                background: Rectangle {
                    radius: Ui.r(8)
                    color: Theme.inputFill
                    border.width: 1
                    border.color: Theme.controlOutline
                }
                onTextEdited: counter.vm.setCount(row.index, text)
            }
            Text {
                width: Ui.w(110)
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                text: row.line.value
                color: Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
    }
}

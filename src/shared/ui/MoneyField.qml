import QtQuick
import QtQuick.Controls
import Glimmerpad

// A money entry field: "$ " before it, digits with at most one decimal point and two decimals.
TextField {
    id: field
    property string label
    placeholderText: label
    leftPadding: Ui.w(34)
    inputMethodHints: Qt.ImhFormattedNumbersOnly
    validator: RegularExpressionValidator { regularExpression: /^\d*\.?\d{0,2}$/ }
    color: Theme.text
    placeholderTextColor: Theme.hintText
    font: Theme.font("bodyLarge", Ui.sx)
    implicitHeight: Ui.h(52)
    background: Rectangle {
        radius: Ui.r(Theme.radiusLg)
        color: Theme.inputFill
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Theme.accent : Theme.controlOutline
        Text {
            anchors.left: parent.left
            anchors.leftMargin: Ui.w(Theme.spaceXl)
            anchors.verticalCenter: parent.verticalCenter
            text: "$ "
            color: Theme.mutedText
            font: field.font
        }
    }
}

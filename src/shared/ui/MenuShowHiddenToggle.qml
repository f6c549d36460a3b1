import QtQuick
import Glimmerpad

// The label and a switch showing `value`; a flip is reported through `toggled(value)`.
Row {
    id: toggle
    property string label
    property bool value: false
    signal toggled(bool value)
    spacing: Ui.w(Theme.spaceXs)
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: toggle.label
        textFormat: Text.PlainText
        color: Theme.text
        font: Theme.font("bodyCompact", Ui.sx)
    }
    KitSwitch {
        objectName: "menuShowHiddenSwitch"
        anchors.verticalCenter: parent.verticalCenter
        checked: toggle.value
        onToggled: v => toggle.toggled(v)
    }
}

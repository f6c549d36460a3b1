import QtQuick
import Glimmerpad

// One reason chip of the void dialog.
Rectangle {
    id: chip
    property string label
    property bool selected: false
    signal tapped()
    height: Ui.h(36)
    width: chipText.implicitWidth + Ui.w(28)
    radius: Ui.r(18)
    color: chip.selected ? Theme.softAccentFill : Theme.clear
    border.width: 1
    border.color: chip.selected ? Theme.accent : Theme.controlOutline
    opacity: chip.enabled ? 1 : 0.5
    Text {
        id: chipText
        anchors.centerIn: parent
        text: chip.label
        textFormat: Text.PlainText
        color: chip.selected ? Theme.accent : Theme.text
        font: Theme.font("labelLarge", Ui.sx)
    }
    MouseArea {
        anchors.fill: parent
        enabled: chip.enabled
        onClicked: chip.tapped()
    }
}

import QtQuick
import Glimmerpad

// A selectable status of the certificate filters: a check mark, a bold label and an accent border
// while selected.
Rectangle {
    id: chip
    property string label
    property bool selected: false
    signal tapped()
    implicitWidth: Math.max(Ui.w(48), row.implicitWidth + Ui.w(28))
    implicitHeight: Math.max(Ui.h(48), row.implicitHeight + Ui.h(12))
    radius: height / 2
    color: selected ? Theme.softAccentFill : Theme.raisedFill
    border.width: selected ? 2 : 1
    border.color: selected ? Theme.accent : Theme.controlOutline
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checked: selected
    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(6)
        AppIcon {
            visible: chip.selected
            name: "check"
            color: Theme.accent
            size: Ui.r(16)
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: chip.label
            textFormat: Text.PlainText
            color: chip.selected ? Theme.accent : Theme.mutedText
            font: Theme.font(chip.selected ? "labelStrong" : "labelMedium", Ui.sx)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea { anchors.fill: parent; onClicked: chip.tapped() }
}

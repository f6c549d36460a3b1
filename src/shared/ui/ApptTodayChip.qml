pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// "Today", the same in every language: a tap goes to today.
Rectangle {
    id: chip
    objectName: "apptTodayChip"
    signal tapped()

    implicitWidth: label.implicitWidth + 2 * Ui.w(16)
    implicitHeight: Ui.h(48)
    radius: height / 2
    color: area.pressed ? Theme.pressedFill : Theme.cardSurface
    border.width: 1
    border.color: Theme.border
    Accessible.role: Accessible.Button
    Accessible.name: label.text

    Text {
        id: label
        anchors.centerIn: parent
        text: "Today"
        textFormat: Text.PlainText
        color: Theme.accent
        font: Theme.font("labelStrong", Ui.sx)
    }
    MouseArea { id: area; anchors.fill: parent; onClicked: chip.tapped() }
}

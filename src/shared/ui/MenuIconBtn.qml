import QtQuick
import QtQuick.Controls
import Glimmerpad

// A compact icon button of a catalogue row with its tooltip, in a touch target of at least 48 x 48.
Item {
    id: button
    property string iconName: "edit"
    property string tooltip
    property color tone: Theme.text
    signal tapped()

    implicitWidth: Ui.r(48)
    implicitHeight: Ui.r(48)

    Rectangle {
        anchors.centerIn: parent
        width: Ui.r(36)
        height: Ui.r(36)
        radius: width / 2
        color: area.pressed ? Theme.withAlpha(button.tone, 0.14) : Theme.clear
    }
    AppIcon { anchors.centerIn: parent; name: button.iconName; size: Ui.r(20); color: button.tone }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.tapped()
    }
    ToolTip.visible: area.containsMouse && button.tooltip.length > 0
    ToolTip.text: button.tooltip
}

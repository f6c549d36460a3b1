import QtQuick
import Glimmerpad

// The help button of the top bar: opens the help centre.
Item {
    id: button
    objectName: "helpButton"
    property HelpCenterViewModel vm

    implicitWidth: Math.max(44, Ui.r(44))
    implicitHeight: implicitWidth
    Accessible.role: Accessible.Button
    Accessible.name: Loc.tr3("Help", "說明", "帮助")

    Rectangle {
        anchors.fill: parent
        radius: Ui.r(12)
        color: area.pressed ? Theme.pressedFill : Theme.clear
    }
    AppIcon {
        anchors.centerIn: parent
        name: "help"
        size: Ui.w(20)
        color: Theme.mutedText
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: if (button.vm) button.vm.open()
    }
}

import QtQuick
import Glimmerpad

// A small square icon button: a 36 x 36 rounded square inside a 48 x 48 touch target; a tap
// anywhere in the target runs `tapped`.
Item {
    id: button
    property string iconName: "edit"
    property color iconColor: Theme.controlText
    property color backgroundColor: Theme.raisedFill
    property color borderColor: Theme.controlOutline
    signal tapped()

    implicitWidth: Ui.r(48)
    implicitHeight: Ui.r(48)

    Rectangle {
        objectName: "iconActionButtonFace"
        anchors.centerIn: parent
        width: Ui.r(36)
        height: Ui.r(36)
        radius: Ui.r(9)
        color: button.backgroundColor
        border.width: 1
        border.color: button.borderColor
        AppIcon { anchors.centerIn: parent; name: button.iconName; color: button.iconColor; size: Ui.r(17) }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: button.tapped()
    }
}

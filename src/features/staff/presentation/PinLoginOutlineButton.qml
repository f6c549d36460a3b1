import QtQuick
import Glimmerpad

// The secondary button of the sign-in dialogs: white with a light border, as wide as its place.
Rectangle {
    id: button
    property string label
    signal tapped()

    width: parent ? parent.width : implicitWidth
    height: Ui.h(48)
    radius: Ui.r(12)
    color: area.pressed ? Theme.signInOutlinePressed : Theme.signInOutlineFill
    border.width: 1
    border.color: Theme.signInOutlineBorder
    Text {
        anchors.centerIn: parent
        text: button.label
        textFormat: Text.PlainText
        color: Theme.signInOutlineText
        font: Theme.font("dialogButtonQuiet", Ui.sx)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: button.enabled
        onClicked: button.tapped()
    }
}

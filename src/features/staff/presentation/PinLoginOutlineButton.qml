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
    color: area.pressed ? "#F4F3F8" : "white"
    border.width: 1
    border.color: "#DAD7E6"
    Text {
        anchors.centerIn: parent
        text: button.label
        textFormat: Text.PlainText
        color: "#3B3950"
        font.family: Theme.sansFamily
        font.pixelSize: Ui.font(15)
        font.weight: Font.Medium
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: button.enabled
        onClicked: button.tapped()
    }
}

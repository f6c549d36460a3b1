import QtQuick
import Glimmerpad

// Initials in a circle.
Rectangle {
    id: avatar
    property string initials
    property color fill: Theme.accent
    property color ink: Theme.onPrimary
    property real size: Ui.r(36)
    width: size; height: size; radius: size / 2
    color: fill
    Text {
        anchors.centerIn: parent
        text: avatar.initials
        textFormat: Text.PlainText
        color: avatar.ink
        font.pixelSize: Math.round(avatar.size * 0.38); font.weight: Font.DemiBold; font.family: Theme.sansFamily
    }
}

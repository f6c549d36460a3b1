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
    // The initials grow with the circle: the 13-pixel strong body style, scaled to 38% of its size.
    KitText {
        anchors.centerIn: parent
        text: avatar.initials
        color: avatar.ink
        font: Theme.font("bodyStrong", avatar.size * 0.38 / 13)
    }
}

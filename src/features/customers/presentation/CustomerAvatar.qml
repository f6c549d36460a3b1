import QtQuick
import Glimmerpad

// A filled circle with the customer's initials.
Rectangle {
    id: avatar
    property string initials
    property color ink: Theme.accent
    property real diameter: Ui.r(40)
    property int fontSize: 13
    width: diameter
    height: diameter
    radius: diameter / 2
    color: Theme.softAccentFill
    Text {
        anchors.centerIn: parent
        text: avatar.initials
        textFormat: Text.PlainText
        color: avatar.ink
        // The style's weight at the avatar's own size.
        font: Theme.font("bodyStrong", Ui.sx * avatar.fontSize / 13)
    }
}

import QtQuick
import Glimmerpad

// A filled circle with the customer's initials. A tier's colours (`tier`) are made for a light page:
// on the dark theme the circle is a tint of the ink and the initials take the theme's text colour.
Rectangle {
    id: avatar
    property string initials
    property color ink: Theme.accent
    property color fill: Theme.softAccentFill
    property bool tier: false
    readonly property bool tierOnDark: tier && Theme.dark
    property real diameter: Ui.r(40)
    property int fontSize: 13
    width: diameter
    height: diameter
    radius: diameter / 2
    color: tierOnDark ? Theme.withAlpha(ink, 0.45) : fill
    Text {
        anchors.centerIn: parent
        text: avatar.initials
        textFormat: Text.PlainText
        color: avatar.tierOnDark ? Theme.text : avatar.ink
        // The style's weight at the avatar's own size.
        font: Theme.font("bodyStrong", Ui.sx * avatar.fontSize / 13)
    }
}

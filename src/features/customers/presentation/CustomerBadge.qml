import QtQuick
import Glimmerpad

// A pill: a tier (with its star) or the new-customer mark. A tier's colours are made for a light
// page: on the dark theme its pill is a tint of its ink and its text the theme's own.
Rectangle {
    id: badge
    property string label
    property color fill: Theme.softAccentFill
    property color ink: Theme.accent
    property bool star: false
    readonly property bool tierOnDark: star && Theme.dark
    readonly property color shownInk: tierOnDark ? Theme.text : ink
    implicitWidth: content.implicitWidth + Ui.w(16)
    implicitHeight: Ui.h(22)
    radius: height / 2
    color: tierOnDark ? Theme.withAlpha(ink, 0.45) : fill
    Row {
        id: content
        anchors.centerIn: parent
        spacing: Ui.w(Theme.space2xs)
        Text {
            visible: badge.star
            text: "★"
            color: badge.shownInk
            font: Theme.font("chip", Ui.sx)
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: badge.label
            textFormat: Text.PlainText
            color: badge.shownInk
            font: Theme.font("captionStrong", Ui.sx)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}

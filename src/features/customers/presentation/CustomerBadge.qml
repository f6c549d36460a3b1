import QtQuick
import Glimmerpad

// A pill: a tier (with its star) or the new-customer mark.
Rectangle {
    id: badge
    property string label
    property color fill: Theme.softAccentFill
    property color ink: Theme.accent
    property bool star: false
    implicitWidth: content.implicitWidth + Ui.w(16)
    implicitHeight: Ui.h(22)
    radius: height / 2
    color: fill
    Row {
        id: content
        anchors.centerIn: parent
        spacing: Ui.w(Theme.space2xs)
        Text {
            visible: badge.star
            text: "★"
            color: badge.ink
            font: Theme.font("chip", Ui.sx)
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: badge.label
            textFormat: Text.PlainText
            color: badge.ink
            font: Theme.font("captionStrong", Ui.sx)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}

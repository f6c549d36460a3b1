import QtQuick
import Glimmerpad

// The initial of a name in a tinted circle; a highlighted one is deeper, ringed and glowing.
Rectangle {
    id: avatar
    property string initial
    property bool highlighted: false
    width: Ui.r(32)
    height: Ui.r(32)
    radius: width / 2
    color: Theme.withAlpha(Theme.accent, highlighted ? 0.22 : 0.15)
    border.width: highlighted ? 1.5 : 0
    border.color: Theme.accent
    Rectangle {
        // The glow of a highlighted avatar.
        visible: avatar.highlighted
        anchors.centerIn: parent
        width: parent.width + Ui.r(6)
        height: width
        radius: width / 2
        z: -1
        color: Theme.withAlpha(Theme.accent, 0.12)
    }
    Text {
        anchors.centerIn: parent
        text: avatar.initial
        textFormat: Text.PlainText
        color: Theme.accent
        font: Theme.font("bodyBold", Ui.sx)
    }
}

import QtQuick
import Glimmerpad

// The kit's secondary (outlined) button: at least 48 high, semi-bold text and a thin border, no
// press overlay; its states show only in colours: the card surface when idle, a slightly tinted
// surface pressed or hovered, greyed out (and inert) when disabled, which wins over both.
Rectangle {
    id: button
    property string text
    signal clicked()

    implicitWidth: Math.max(Ui.w(96), label.implicitWidth + Ui.w(32))
    implicitHeight: Math.max(48, Ui.h(48))
    radius: Ui.r(Theme.radiusLg)
    color: !enabled ? Theme.withAlpha(Theme.text, 0.06)
           : (area.pressed || area.containsMouse) ? Theme.withAlpha(Theme.accent, 0.08) : Theme.cardSurface
    border.width: 1
    border.color: !enabled ? Theme.withAlpha(Theme.text, 0.10) : Theme.controlOutline
    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        textFormat: Text.PlainText
        color: button.enabled ? Theme.text : Theme.withAlpha(Theme.text, 0.38)
        font: Theme.font("rowAction", Ui.sx)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        onClicked: button.clicked()
    }
}

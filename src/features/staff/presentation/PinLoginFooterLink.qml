import QtQuick
import Glimmerpad

// An underlined link of the PIN screen's footer; `enabled: false` shows it but ignores taps.
Item {
    id: link
    property string label
    signal tapped()

    implicitWidth: text.implicitWidth + Ui.w(16)
    implicitHeight: Math.max(48, text.implicitHeight)

    Text {
        id: text
        anchors.centerIn: parent
        text: link.label
        textFormat: Text.PlainText
        font: Theme.font("link", Ui.sx)
        color: Theme.accent
        opacity: link.enabled ? 1 : 0.5
    }
    MouseArea {
        anchors.fill: parent
        enabled: link.enabled
        onClicked: link.tapped()
    }
}

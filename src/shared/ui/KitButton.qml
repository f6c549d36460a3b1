import QtQuick
import Glimmerpad

// The kit's plain dialog button: outlined, or filled in the accent colour (the error colour for a
// destructive action).
Rectangle {
    id: button
    property string text
    property bool filled: false
    property bool danger: false
    signal clicked()

    implicitWidth: Math.max(label.implicitWidth + Ui.w(32), Ui.w(96))
    implicitHeight: Ui.h(52)
    radius: Ui.r(Theme.radiusLg)
    opacity: enabled ? 1 : 0.45
    color: filled ? (danger ? Theme.error : Theme.accent) : "transparent"
    border.width: filled ? 0 : 1
    border.color: Theme.controlOutline

    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        textFormat: Text.PlainText
        color: button.filled ? (button.danger ? Theme.onError : Theme.onPrimary) : Theme.mutedText
        font: Theme.font(button.filled ? "filledButton" : "textButton", Ui.sx)
    }
    MouseArea {
        anchors.fill: parent
        enabled: button.enabled
        onClicked: button.clicked()
    }
}

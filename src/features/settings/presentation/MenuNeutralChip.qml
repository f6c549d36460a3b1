import QtQuick
import Glimmerpad

// A small neutral chip of a catalogue row: the text in the text colour at 60 %, dimmed to 35 %
// when `muted` (the row is deactivated).
Rectangle {
    id: chip
    property string text
    property bool muted: false

    implicitWidth: label.implicitWidth + Ui.w(14)
    implicitHeight: Math.max(Ui.h(22), label.implicitHeight + Ui.h(6))
    radius: Ui.r(Theme.radiusSm)
    color: Theme.withAlpha(Theme.text, 0.06)
    Text {
        id: label
        anchors.centerIn: parent
        text: chip.text
        textFormat: Text.PlainText
        color: Theme.withAlpha(Theme.text, chip.muted ? 0.35 : 0.60)
        font: Theme.font("captionStrong", Ui.sx)
    }
}

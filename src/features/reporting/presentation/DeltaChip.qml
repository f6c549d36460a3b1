import QtQuick
import Glimmerpad

// The change of a key figure: "▲ 12.3%" in the report green, "▼ 50.0%" in the report red, each on
// a light tint of its colour; flat and unavailable read a muted "—".
Item {
    id: chip
    property string kind: "unavailable"
    property string text: "—"
    readonly property bool moved: kind === "up" || kind === "down"
    readonly property color tone: kind === "up" ? Theme.reportPositive : Theme.reportNegative
    implicitWidth: moved ? label.implicitWidth + 2 * Ui.w(6) : label.implicitWidth
    implicitHeight: label.implicitHeight + (moved ? 2 * Ui.h(2) : 0)

    Rectangle {
        anchors.fill: parent
        visible: chip.moved
        radius: Ui.r(4)
        color: Theme.withAlpha(chip.tone, 0.15)
    }
    Text {
        id: label
        objectName: "deltaChipText"
        anchors.centerIn: parent
        text: chip.moved ? chip.text : "—"
        textFormat: Text.PlainText
        color: chip.moved ? chip.tone : Theme.reportMuted
        opacity: chip.moved ? 1 : 0.55
        font: Theme.font(chip.moved ? "chipStrong" : "chip", Ui.sx)
    }
}

import QtQuick
import Glimmerpad

// A small chip in the item type's accent: bold text on a 14 % tint; a deactivated row's chip drops
// to a 6 % tint with the text at 50 %.
Rectangle {
    id: chip
    property string text
    property color accent: Theme.menuServiceAccent
    property bool active: true

    implicitWidth: label.implicitWidth + Ui.w(14)
    implicitHeight: Math.max(Ui.h(22), label.implicitHeight + Ui.h(6))
    radius: Ui.r(Theme.radiusSm)
    color: Theme.withAlpha(accent, active ? 0.14 : 0.06)
    Text {
        id: label
        anchors.centerIn: parent
        text: chip.text
        textFormat: Text.PlainText
        color: Theme.withAlpha(chip.accent, chip.active ? 1 : 0.5)
        font: Theme.font("labelStrong", Ui.sx)
    }
}

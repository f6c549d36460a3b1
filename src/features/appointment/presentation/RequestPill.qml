import QtQuick
import Glimmerpad

// A compact label of one icon and one bold text in a colour, on a tint of it with a border of it;
// fully rounded, as wide as it needs.
Rectangle {
    id: pill
    property string iconName: "info"
    property string label
    property color tone: Theme.accent

    implicitWidth: row.implicitWidth + 2 * Ui.w(8)
    implicitHeight: row.implicitHeight + 2 * Ui.h(3)
    radius: Ui.r(20)
    color: Theme.withAlpha(pill.tone, 0.14)
    border.width: 1
    border.color: Theme.withAlpha(pill.tone, 0.4)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(3)
        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: pill.iconName; color: pill.tone; size: Ui.r(11) }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.label
            textFormat: Text.PlainText
            color: pill.tone
            font: Theme.font("badgeBold", Ui.sx)
        }
    }
}

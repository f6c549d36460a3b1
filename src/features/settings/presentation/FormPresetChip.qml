import QtQuick
import Glimmerpad

// A quick preset of a form: an outlined pill, 48 high, with the icon and the label; filled with the
// accent while `active`. Without `actionable` it is drawn disabled and ignores taps.
Rectangle {
    id: chip
    property string label
    property string iconName: "calendar"
    property bool active: false
    property bool actionable: true
    signal tapped()

    implicitWidth: row.implicitWidth + Ui.w(28)
    implicitHeight: 48
    radius: height / 2
    opacity: actionable ? 1 : 0.45
    color: active ? Theme.accent : Theme.clear
    border.width: 1
    border.color: active ? Theme.accent : Theme.withAlpha(Theme.accent, 0.4)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(Theme.space2xs)
        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: chip.iconName; size: Ui.r(16); color: chip.active ? Theme.onPrimary : Theme.accent }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            textFormat: Text.PlainText
            color: chip.active ? Theme.onPrimary : Theme.accent
            font: Theme.font("labelStrong", Ui.sx)
        }
    }
    MouseArea { anchors.fill: parent; enabled: chip.actionable; onClicked: chip.tapped() }
}

import QtQuick
import Glimmerpad

// A rounded chip of the ticket screen's header and tabs.
Rectangle {
    id: chip
    property string label
    property string badge
    // A kit icon before the label (the bundled fonts draw no emoji).
    property string icon
    property bool active: false
    signal tapped()
    implicitWidth: row.implicitWidth + Ui.w(24)
    implicitHeight: Ui.h(36)
    radius: height / 2
    color: active ? Theme.softAccentFill : Theme.cardSurface
    border.width: 1
    border.color: active ? Theme.accent : Theme.controlOutline
    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(6)
        AppIcon {
            visible: chip.icon.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: chip.icon
            color: chip.active ? Theme.accentText : Theme.text
            size: Ui.r(16)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            textFormat: Text.PlainText
            color: chip.active ? Theme.accentText : Theme.text
            font: Theme.font("labelStrong", Ui.sx)
        }
        Rectangle {
            visible: chip.badge.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(height, badgeText.implicitWidth + Ui.w(10)); height: Ui.h(20); radius: height / 2
            color: chip.active ? Theme.accent : Theme.raisedFill
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: chip.badge
                color: chip.active ? Theme.onPrimary : Theme.mutedText
                font: Theme.font("chipStrong", Ui.sx)
            }
        }
    }
    MouseArea { anchors.fill: parent; onClicked: chip.tapped() }
}

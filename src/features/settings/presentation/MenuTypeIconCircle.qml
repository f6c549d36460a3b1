import QtQuick
import Glimmerpad

// The round badge of an item's type: its icon in the accent on a 12 % accent tint; a deactivated
// item's is fainter (5 %) with the icon in the text colour at 30 %.
Rectangle {
    id: circle
    property string iconName: "spa"
    property color accent: Theme.menuServiceAccent
    property bool active: true

    width: Ui.r(40)
    height: Ui.r(40)
    radius: width / 2
    color: Theme.withAlpha(accent, active ? 0.12 : 0.05)
    AppIcon {
        anchors.centerIn: parent
        name: circle.iconName
        size: Ui.r(20)
        color: circle.active ? circle.accent : Theme.withAlpha(Theme.text, 0.30)
    }
}

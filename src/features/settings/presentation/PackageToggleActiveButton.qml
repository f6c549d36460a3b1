import QtQuick
import Glimmerpad

// The square button of a definition card that asks to switch it off (the error colour, a blocked
// circle) or on (green, a checked circle). A touch shrinks it; lifting the finger on it gives a light
// tap and runs `activated`; a touch that slides away only restores it.
Item {
    id: button
    property bool active: true
    signal activated()
    readonly property color tone: active ? Theme.error : Theme.success

    implicitWidth: Ui.r(48)
    implicitHeight: Ui.r(48)
    Accessible.role: Accessible.Button
    Accessible.name: active ? Loc.tr3("Disable", "停用", "停用") : Loc.tr3("Enable", "啟用", "启用")

    Rectangle {
        anchors.fill: parent
        radius: Ui.r(12)
        color: Theme.withAlpha(button.tone, 0.08)
        border.color: Theme.withAlpha(button.tone, 0.3)
        border.width: 1
        scale: area.pressed && area.containsMouse ? 0.92 : 1
        Behavior on scale { NumberAnimation { duration: 80 } }
        AppIcon {
            anchors.centerIn: parent
            name: button.active ? "block" : "check-circle"
            size: Ui.r(22)
            color: button.tone
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        preventStealing: true
        onClicked: {
            AppHaptics.lightImpact()
            button.activated()
        }
    }
}

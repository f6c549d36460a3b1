import QtQuick
import Glimmerpad

// Today's appointment counts while the range is today; a tap brings the appointments into view.
Rectangle {
    id: strip
    required property ReportsScreenViewModel vm
    readonly property bool shown: vm.pulse.visible === true
    objectName: "appointmentPulseStrip"
    visible: height > 0
    height: shown ? Ui.h(36) : 0
    opacity: shown ? 1 : 0
    clip: true
    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.06)
    Behavior on height { enabled: Theme.animateChanges; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    Behavior on opacity { enabled: Theme.animateChanges; NumberAnimation { duration: 200 } }

    Rectangle { width: Ui.w(2); height: parent.height; color: Theme.accent }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.reportHairline }
    Row {
        x: Ui.w(24)
        anchors.verticalCenter: parent.verticalCenter
        spacing: Ui.w(8)
        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "calendar"; size: Ui.r(16); color: Theme.accent }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: strip.vm.pulse.total || ""
            color: Theme.reportInk
            font.family: Theme.sansFamily
            font.pixelSize: Ui.font(14)
            font.weight: Font.Bold
        }
        Text { anchors.verticalCenter: parent.verticalCenter; text: strip.vm.pulse.label || ""; color: Theme.reportMuted; font.family: Theme.sansFamily; font.pixelSize: Ui.font(13) }
        Text { anchors.verticalCenter: parent.verticalCenter; text: strip.vm.pulse.counts || ""; color: Theme.reportMuted; font.family: Theme.sansFamily; font.pixelSize: Ui.font(13) }
    }
    AppIcon { anchors.right: parent.right; anchors.rightMargin: Ui.w(24); anchors.verticalCenter: parent.verticalCenter; name: "chevron-right"; size: Ui.r(16); color: Theme.reportMuted }
    MouseArea { anchors.fill: parent; enabled: strip.shown; cursorShape: Qt.PointingHandCursor; onClicked: strip.vm.jumpToSection("appointments") }
}

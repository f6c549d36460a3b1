import QtQuick
import Glimmerpad

// Today's appointment counts while the range is today; a tap brings the appointments into view.
Rectangle {
    id: strip
    required property ReportsScreenViewModel vm
    readonly property bool shown: vm.pulseVisible
    objectName: "appointmentPulseStrip"
    visible: height > 0
    height: shown ? Ui.h(36) : 0
    opacity: shown ? 1 : 0
    clip: true
    color: Theme.withAlpha(Theme.accent, 0.06)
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
            text: strip.vm.pulseTotal
            color: Theme.reportInk
            font: Theme.font("bodyCompactBold", Ui.sx)
        }
        Text { anchors.verticalCenter: parent.verticalCenter; text: strip.vm.pulseLabel; color: Theme.reportMuted; font: Theme.font("hint", Ui.sx) }
        Text { anchors.verticalCenter: parent.verticalCenter; text: strip.vm.pulseCounts; color: Theme.reportMuted; font: Theme.font("hint", Ui.sx) }
    }
    AppIcon { anchors.right: parent.right; anchors.rightMargin: Ui.w(24); anchors.verticalCenter: parent.verticalCenter; name: "chevron-right"; size: Ui.r(16); color: Theme.reportMuted }
    MouseArea { anchors.fill: parent; enabled: strip.shown; cursorShape: Qt.PointingHandCursor; onClicked: strip.vm.jumpToSection("appointments") }
}

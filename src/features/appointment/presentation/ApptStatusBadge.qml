pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// An appointment's status in a fully rounded pill: the status's tint behind its label in the
// status's accent colour.
Rectangle {
    id: badge
    objectName: "apptStatusBadge"
    // The wire text of the status ("checked_in"); an unknown text shows as scheduled.
    property string status: "scheduled"
    property bool isDark: Theme.dark

    implicitWidth: label.implicitWidth + 2 * Ui.w(10)
    implicitHeight: label.implicitHeight + 2 * Ui.h(4)
    radius: height / 2
    color: ApptLook.statusTint(badge.status, badge.isDark)
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Text {
        id: label
        objectName: "apptStatusBadgeLabel"
        anchors.centerIn: parent
        text: ApptLook.statusLabel(badge.status)
        textFormat: Text.PlainText
        maximumLineCount: 1
        color: ApptLook.statusAccent(badge.status)
        font: Theme.font("captionStrong", Ui.sx)
    }
}

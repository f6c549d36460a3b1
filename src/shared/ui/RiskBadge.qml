import QtQuick
import Glimmerpad

// A customer's recent no-shows or late cancellations (the last 30 days).
Rectangle {
    id: badge
    objectName: "riskBadge"
    property int noShows: 0
    property int lateCancels: 0
    property bool high: false
    // The theme's error and warning roles, each with its dark variant.
    readonly property color tone: high ? Theme.error : Theme.warning
    implicitWidth: row.implicitWidth + Ui.w(14)
    implicitHeight: row.implicitHeight + Ui.h(6)
    radius: Ui.r(Theme.radiusSm)
    color: Theme.withAlpha(tone, 0.12)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(Theme.space2xs)
        AppIcon { name: "warning"; color: badge.tone; size: Ui.r(14); anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: Loc.riskText(badge.noShows, badge.lateCancels)
            textFormat: Text.PlainText
            color: badge.tone
            font: Theme.font("captionStrong", Ui.sx)
        }
    }
}

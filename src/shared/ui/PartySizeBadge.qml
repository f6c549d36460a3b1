import QtQuick
import Glimmerpad

// The number of people of a group booking; nothing below two.
Rectangle {
    id: badge
    objectName: "partyBadge"
    property int count: 0
    property real size: 12
    visible: count >= 2
    implicitWidth: count >= 2 ? row.implicitWidth + 0.8 * Ui.font(size) : 0
    implicitHeight: count >= 2 ? row.implicitHeight + 0.2 * Ui.font(size) : 0
    radius: 0.5 * Ui.font(size)
    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14)
    Accessible.name: Loc.partyText(count)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 0.2 * Ui.font(badge.size)
        AppIcon { name: "people"; color: Theme.accent; size: Ui.font(badge.size) + 2; anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: badge.count
            textFormat: Text.PlainText
            color: Theme.accent
            // The style's weight at the badge's own size.
            font: Theme.font("chipBold", Ui.sx * badge.size / 11)
            lineHeight: 1.1
        }
    }
}

import QtQuick
import QtQuick.Controls
import Glimmerpad

// The deposit status of a booking: a card icon with a tooltip, or a pill with the label and
// amounts. Nothing for a status a badge does not show. Cents below 0 mean "not given".
Item {
    id: badge
    property string status
    property real iconSize: 0
    property var depositCents: -1
    property var refundCents: -1
    property var keptCents: -1
    property bool compact: false
    readonly property bool shows: KitRules.depositStatusBadgeShows(status)
    readonly property color tone: DepositStatusTexts.roleColor(DepositStatusTexts.colorRoleOf(status), Theme.dark)
    readonly property string label: Loc.depositStatusLabel(status)
    visible: shows
    implicitWidth: !shows ? 0 : (iconSize > 0 ? iconSize : pill.implicitWidth)
    implicitHeight: !shows ? 0 : (iconSize > 0 ? iconSize : pill.implicitHeight)

    AppIcon {
        visible: badge.iconSize > 0
        name: "credit-card"
        color: badge.tone
        size: badge.iconSize
        Accessible.name: badge.label
        ToolTip.visible: iconHover.containsMouse
        ToolTip.text: badge.label
        MouseArea { id: iconHover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
    }
    StatusPill {
        id: pill
        objectName: "depositStatusBadgePill"
        visible: badge.iconSize <= 0
        width: Math.min(implicitWidth, badge.width > 0 ? badge.width : implicitWidth)
        compact: badge.compact
        tone: badge.tone
        text: Loc.depositBadgeText(badge.status, badge.depositCents, badge.refundCents, badge.keptCents, badge.compact)
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The refund and exchange badges of a ticket, side by side; nothing when it has neither.
Flow {
    id: badges
    objectName: "ticketReversalBadges"
    required property TicketReversalMarksViewModel marks
    // The exchange badge's text and colours (a map; its keys are read as they are).
    readonly property var exchangeBadge: marks.exchangeBadge
    readonly property color exchangeTint: Theme.dark ? (exchangeBadge.colorDark || Theme.accent)
                                                     : (exchangeBadge.color || Theme.accent)
    visible: marks.refundBadge.length > 0 || (exchangeBadge.text || "").length > 0
    width: parent ? parent.width : 0
    spacing: Ui.w(8)

    Rectangle {
        objectName: "ticketRefundBadge"
        visible: badges.marks.refundBadge.length > 0
        width: refundRow.implicitWidth + Ui.w(20); height: Ui.h(28); radius: height / 2
        color: Theme.withAlpha(Theme.warning, 0.12)
        Row {
            id: refundRow
            anchors.centerIn: parent
            spacing: Ui.w(6)
            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "undo"; color: Theme.warning; size: Ui.r(14) }
            Text {
                objectName: "ticketRefundBadgeText"
                anchors.verticalCenter: parent.verticalCenter
                text: badges.marks.refundBadge
                color: Theme.warning
                font: Theme.font("captionStrong", Ui.sx)
            }
        }
    }
    Rectangle {
        objectName: "ticketExchangeBadge"
        visible: (badges.exchangeBadge.text || "").length > 0
        width: exchangeRow.implicitWidth + Ui.w(20); height: Ui.h(28); radius: height / 2
        color: Theme.withAlpha(badges.exchangeTint, 0.12)
        Row {
            id: exchangeRow
            anchors.centerIn: parent
            spacing: Ui.w(6)
            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "swap"; color: badges.exchangeTint; size: Ui.r(14) }
            Text {
                objectName: "ticketExchangeBadgeText"
                anchors.verticalCenter: parent.verticalCenter
                text: badges.exchangeBadge.text || ""
                color: badges.exchangeTint
                font: Theme.font("captionStrong", Ui.sx)
            }
        }
    }
}

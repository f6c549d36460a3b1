import QtQuick
import Glimmerpad

// One line on a customer, without actions: initials, name and tier, the date they joined and their points.
Rectangle {
    id: strip
    // The customer as the detail shows them.
    required property var customer
    objectName: "customerSummaryStrip"
    height: Ui.h(64)
    radius: Ui.r(Theme.radiusMd)
    color: Theme.raisedFill
    CustomerAvatar {
        x: Ui.w(14)
        anchors.verticalCenter: parent.verticalCenter
        diameter: Ui.r(36)
        initials: strip.customer.initials || ""
    }
    Column {
        x: Ui.w(62)
        anchors.verticalCenter: parent.verticalCenter
        Row {
            spacing: Ui.w(Theme.spaceSm)
            Text {
                objectName: "customerArchiveName"
                text: strip.customer.name || ""
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("listTitle", Ui.sx)
            }
            CustomerBadge { anchors.verticalCenter: parent.verticalCenter; visible: (strip.customer.tierName || "").length > 0; label: strip.customer.tierName || ""; star: true; fill: strip.customer.tierBackground || Theme.softAccentFill; ink: strip.customer.tierForeground || Theme.accent }
        }
        Text {
            visible: (strip.customer.memberSince || "").length > 0
            text: Loc.tr3("Member since", "加入日期", "加入日期") + " " + (strip.customer.memberSince || "")
            color: Theme.mutedText
            font: Theme.font("caption", Ui.sx)
        }
    }
    Column {
        anchors { right: parent.right; rightMargin: Ui.w(Theme.spaceXl); verticalCenter: parent.verticalCenter }
        Text {
            anchors.right: parent.right
            text: Loc.tr3("current points", "目前積分", "目前积分")
            color: Theme.mutedText
            font: Theme.font("chip", Ui.sx)
        }
        Text {
            anchors.right: parent.right
            text: strip.customer.points || "0"
            color: Theme.text
            font: Theme.font("listTitle", Ui.sx)
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The booking-request inbox: an inbox icon on a tinted square with the waiting count on its corner.
Rectangle {
    id: button
    objectName: "apptInboxButton"
    property int count: 0
    signal tapped()

    implicitWidth: Ui.r(48)
    implicitHeight: Ui.r(48)
    radius: Ui.r(12)
    color: Theme.withAlpha(Theme.accent, area.pressed ? 0.22 : 0.12)
    Accessible.role: Accessible.Button
    Accessible.name: Loc.tr3("Booking requests", "預約申請", "预约申请") + " " + button.count

    AppIcon { anchors.centerIn: parent; name: "inbox"; color: Theme.accent; size: Ui.r(22) }
    Rectangle {
        objectName: "apptInboxBadge"
        x: parent.width - width / 2 - Ui.r(4)
        y: -height / 2 + Ui.r(4)
        width: Math.max(height, badgeText.implicitWidth + Ui.w(10))
        height: Ui.r(20)
        radius: height / 2
        color: Theme.accent
        border.width: 2
        border.color: Theme.pageBackground
        Text {
            id: badgeText
            objectName: "apptInboxCount"
            anchors.centerIn: parent
            text: String(button.count)
            textFormat: Text.PlainText
            color: Theme.onPrimary
            font: Theme.font("badgeStrong", Ui.sx)
        }
    }
    MouseArea { id: area; anchors.fill: parent; onClicked: button.tapped() }
}

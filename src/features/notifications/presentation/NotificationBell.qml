pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The bell of the top bar: the unread count as a badge ("99+" from 100), and a tap opens the drawer.
// The first showing starts the notification centre's reading.
Item {
    id: bell
    objectName: "notificationBell"
    property NotificationsViewModel vm
    readonly property bool open: vm !== null && vm.drawerOpen

    implicitWidth: Math.max(44, Ui.r(44))
    implicitHeight: implicitWidth
    Component.onCompleted: if (vm) vm.shown()

    Rectangle {
        anchors.fill: parent
        radius: Ui.r(12)
        color: bell.open ? Theme.withAlpha(Theme.accent, Theme.dark ? 0.12 : 0.08) : Theme.clear
    }
    AppIcon {
        id: icon
        anchors.centerIn: parent
        name: "bell"
        size: Ui.w(20)
        color: bell.open ? Theme.accent : Theme.mutedText
    }
    Rectangle {
        id: badge
        objectName: "notificationBadge"
        visible: bell.vm !== null && bell.vm.badgeText !== ""
        x: icon.x + icon.width - Ui.w(8)
        y: icon.y - Ui.h(4)
        height: Math.max(Ui.h(16), badgeText.implicitHeight + Ui.h(2))
        width: Math.max(height, badgeText.implicitWidth + Ui.w(8))
        radius: height / 2
        color: Theme.danger
        Text {
            id: badgeText
            objectName: "notificationBadgeText"
            anchors.centerIn: parent
            text: bell.vm ? bell.vm.badgeText : ""
            textFormat: Text.PlainText
            color: Theme.onError
            font: Theme.font("captionStrong", Ui.sx)
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: if (bell.vm) bell.vm.openDrawer()
    }
    Accessible.role: Accessible.Button
    Accessible.name: Loc.tr3("Notifications", "通知", "通知")
}

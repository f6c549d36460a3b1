import QtQuick
import Glimmerpad

// Shown over every screen when this account signed in on another device; only "OK" acts, and
// the session signs out shortly after in any case.
Item {
    id: overlay
    objectName: "takeoverNoticeOverlay"
    property StaffSessionModel staff
    readonly property bool showing: staff !== null && staff.takeoverNotice

    visible: dim.opacity > 0

    Rectangle {
        id: dim
        anchors.fill: parent
        color: Theme.scrimStrong
        opacity: overlay.showing ? 1 : 0
        Behavior on opacity { enabled: Theme.animateChanges; NumberAnimation { duration: 200 } }
    }
    MouseArea { anchors.fill: parent; enabled: overlay.showing }   // takes every touch, does nothing

    Rectangle {
        objectName: "takeoverNotice"
        visible: overlay.showing
        anchors.centerIn: parent
        width: Ui.w(400)
        height: column.implicitHeight + Ui.h(56)
        radius: Ui.r(20)
        color: Theme.surface
        Column {
            id: column
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(28) }
            anchors.topMargin: Ui.h(28)
            spacing: Ui.h(14)
            AppIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "devices"; color: Theme.accent; size: Ui.r(40) }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: Loc.tr3("Signed in on another device", "已在其他裝置登入", "已在其他设备登录")
                color: Theme.text
                font: Theme.font("sheetTitle", Ui.sx)
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: Loc.tr3("This account just signed in on another device, so this device will sign out now. Anything you already saved is kept.",
                              "此帳號剛在另一台裝置登入，本機即將登出。已儲存的內容不會遺失。",
                              "此账号刚在另一台设备登录，本机即将退出登录。已保存的内容不会丢失。")
                color: Theme.mutedText
                font: Theme.font("bodyCompact", Ui.sx)
            }
            Rectangle {
                objectName: "takeoverNoticeOk"
                width: parent.width
                height: Ui.h(46)
                radius: Ui.r(12)
                color: Theme.accent
                Text {
                    anchors.centerIn: parent
                    text: Loc.tr3("OK", "知道了", "知道了")
                    textFormat: Text.PlainText
                    color: Theme.onPrimary
                    font: Theme.font("dialogButton", Ui.sx)
                }
                MouseArea { anchors.fill: parent; onClicked: overlay.staff.acknowledgeTakeover() }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The strip above a wizard page while the device has no network: the progress is kept on the
// device. `online` is the latest connectivity report, undefined before the first one; only false
// shows the strip. It slides open and shut over 200 ms.
Item {
    id: banner
    objectName: "onboarding-offline-banner"
    property var online: undefined
    readonly property bool shown: online === false

    clip: true
    implicitHeight: shown ? strip.implicitHeight : 0
    height: implicitHeight
    Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

    Rectangle {
        id: strip
        width: banner.width
        anchors.top: parent.top
        implicitHeight: Math.max(message.implicitHeight, Ui.h(18)) + Ui.h(24)
        height: implicitHeight
        color: Theme.firstRunOfflineFill
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.firstRunAmber
        }
        AppIcon {
            id: symbol
            anchors.left: parent.left
            anchors.leftMargin: Ui.w(48)
            anchors.verticalCenter: parent.verticalCenter
            name: "wifi-off"
            size: Ui.h(18)
            color: Theme.firstRunAmber
        }
        KitText {
            id: message
            objectName: "onboardingOfflineMessage"
            anchors.left: symbol.right
            anchors.leftMargin: Ui.w(10)
            anchors.right: parent.right
            anchors.rightMargin: Ui.w(48)
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.WordWrap
            text: Loc.tr3("Connection lost. Your progress is saved locally", "連線中斷，您的進度已儲存在本機", "连接中断，您的进度已保存在本机")
            textStyle: "firstRunButton"
            color: Theme.firstRunInk
        }
    }
}

import QtQuick
import Glimmerpad

// While the store's data comes down: a turning badge, the heading and the phase of the moment.
Item {
    id: step
    objectName: "restoreProgressStep"
    required property SignInPanelViewModel signIn

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width, Ui.w(560))
        spacing: Ui.h(24)
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Ui.r(96)
            height: Ui.r(96)
            FirstRunShadow {
                anchors.fill: parent
                anchors.margins: -Ui.r(16)
                anchors.topMargin: -Ui.r(16) + Ui.h(6)
                anchors.bottomMargin: -Ui.r(16) - Ui.h(6)
                color: Theme.withAlpha(Theme.firstRunIndigo, 0.25)
                cornerRadius: width / 2
                blur: Ui.r(16)
            }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Theme.firstRunSuccessCard
                OnboardingLoader {
                    anchors.centerIn: parent
                    size: 48
                    color: Theme.firstRunIndigo
                }
            }
        }
        KitText {
            objectName: "restoreProgressHeading"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Loc.tr3("Restoring your store...", "正在還原您的店家...", "正在还原您的店家...")
            textStyle: Theme.dark ? "firstRunDisplayDark" : "firstRunDisplay"
            color: Theme.firstRunTitle
        }
        KitText {
            objectName: "restoreProgressPhase"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: step.signIn.restorePhase === "downloading"
                  ? Loc.tr3("Downloading store data...", "正在下載店家資料...", "正在下载店家资料...")
                  : step.signIn.restorePhase === "syncing"
                    ? Loc.tr3("Syncing device settings...", "正在同步裝置設定...", "正在同步设备设置...")
                    : Loc.tr3("Verifying account...", "正在驗證帳號...", "正在验证账号...")
            textStyle: "firstRunLead"
            color: Theme.firstRunBody
        }
    }
}

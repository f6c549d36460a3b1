import QtQuick
import Glimmerpad

// The first backup in the foreground: the progress of the store's first upload to the cloud. It
// closes by itself once the outbox is empty or the run lets go; a tap outside does nothing, and
// "Continue in background" (or Escape) lets the upload go on behind the screens.
KitDialog {
    id: dialog
    objectName: "firstBackupDialog"
    required property FirstBackupDialogModel vm
    dismissible: false
    panelWidth: 480

    Connections {
        target: dialog.vm
        function onEnded(phase) { dialog.answer(phase) }
    }

    Column {
        width: parent.width
        spacing: Ui.h(16)

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Ui.r(64)
            height: width
            radius: width / 2
            color: Theme.firstRunCard
            border.width: 1
            border.color: Theme.cardOutline
            OnboardingLogoMark {
                anchors.centerIn: parent
            }
        }
        KitText {
            objectName: "firstBackupTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Loc.tr3("Backing up your data", "正在備份你的資料", "正在备份你的资料")
            textStyle: "firstRunCardTitle"
            color: Theme.text
        }
        KitText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Loc.tr3("We're saving your store to the cloud so it can be restored later. This runs once.",
                          "正在把店家資料保存到雲端，日後可還原。只會執行這一次。", "正在把店家资料保存到云端，日后可还原。只会执行这一次。")
            textStyle: "firstRunBody"
            color: Theme.mutedText
        }
        Rectangle {
            objectName: "firstBackupProgress"
            width: parent.width
            height: Ui.h(8)
            radius: height / 2
            color: Theme.accentTrack
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, dialog.vm.fraction))
                height: parent.height
                radius: parent.radius
                color: Theme.accent
            }
        }
        KitText {
            objectName: "firstBackupCounter"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Loc.tr3(dialog.vm.done + " / " + dialog.vm.total + " uploaded", "已上傳 " + dialog.vm.done + " / " + dialog.vm.total,
                          "已上传 " + dialog.vm.done + " / " + dialog.vm.total)
            textStyle: "firstRunSmall"
            color: Theme.mutedText
        }
        KitText {
            objectName: "firstBackupContinue"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Loc.tr3("Continue in background", "背景繼續", "背景继续")
            textStyle: "firstRunLink"
            color: Theme.accent
            MouseArea {
                anchors.fill: parent
                anchors.margins: -Ui.r(8)
                cursorShape: Qt.PointingHandCursor
                onClicked: dialog.vm.continueInBackground()
            }
        }
    }
    Shortcut {
        sequence: "Escape"
        enabled: dialog.opened
        onActivated: dialog.vm.continueInBackground()
    }
}

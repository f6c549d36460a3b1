import QtQuick
import QtQuick.Layouts
import Glimmerpad

// Cloud Sync: where the store's cloud sync stands, a manual pass, and the way to a cloud account
// while the store has none.
SettingsScaffold {
    id: screen
    objectName: "cloudSyncScreen"
    required property CloudSyncViewModel vm
    required property var pageRouter
    router: pageRouter

    title: Loc.tr3("Cloud Sync", "雲端同步", "云端同步")
    subtitle: Loc.tr3("Cloud status · Last sync · Conflicts", "連線狀態 · 上次同步 · 衝突", "连接状态 · 上次同步 · 冲突")

    SettingsCard {
        objectName: "cloudSyncStatusCard"
        KitText {
            Layout.fillWidth: true
            text: Loc.tr3("Cloud Sync", "雲端同步", "云端同步")
            textStyle: "titleMedium"
            color: Theme.text
        }
        CloudSyncLine {
            objectName: "cloudSyncAccountLine"
            text: screen.vm.accountLine
        }
        TextEdit {
            objectName: "cloudSyncSupportCodeLine"
            Layout.fillWidth: true
            visible: text.length > 0
            text: screen.vm.supportCodeLine
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WordWrap
            color: Theme.mutedText
            selectionColor: Theme.softAccentFill
            font: Theme.font("bodyMedium", Ui.sx)
        }
        CloudSyncLine {
            objectName: "cloudSyncLastSyncLine"
            text: screen.vm.lastSyncLine
        }
        CloudSyncLine {
            objectName: "cloudSyncPendingLine"
            text: screen.vm.pendingLine
        }
        CloudSyncLine {
            objectName: "cloudSyncRejectedLine"
            text: screen.vm.rejectedLine
            color: Theme.error
        }
        RowLayout {
            objectName: "cloudSyncOfflineRow"
            Layout.fillWidth: true
            visible: screen.vm.offlineLine.length > 0
            spacing: Ui.w(Theme.spaceXs)
            AppIcon {
                name: "cloud-off"
                size: Ui.r(16)
                color: Theme.mutedText
            }
            CloudSyncLine {
                objectName: "cloudSyncOfflineLine"
                text: screen.vm.offlineLine
            }
        }
        CloudSyncLine {
            objectName: "cloudSyncActivationLine"
            text: screen.vm.activationLine
            color: Theme.accent
        }
        CloudSyncLine {
            objectName: "cloudSyncAuthorizationLine"
            text: screen.vm.authorizationLine
            color: Theme.error
        }
        CloudSyncLine {
            objectName: "cloudSyncConflictLine"
            text: screen.vm.conflictLine
            color: Theme.accent
        }
        CloudSyncLine {
            objectName: "cloudSyncRetriesLine"
            text: screen.vm.retriesLine
            color: Theme.error
        }
        CloudSyncLine {
            objectName: "cloudSyncLastErrorLine"
            text: screen.vm.lastErrorLine
            color: Theme.error
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }

    Rectangle {
        objectName: "cloudSyncNowButton"
        Layout.fillWidth: true
        implicitHeight: Ui.h(52)
        radius: Ui.r(Theme.radiusLg)
        color: Theme.withAlpha(Theme.cardSurface, 0)
        border.width: 1
        border.color: Theme.controlOutline
        enabled: !screen.vm.busy
        opacity: enabled ? 1 : 0.45
        Row {
            anchors.centerIn: parent
            spacing: Ui.w(Theme.spaceSm)
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "refresh"
                size: Ui.r(18)
                color: Theme.accent
            }
            KitText {
                anchors.verticalCenter: parent.verticalCenter
                text: Loc.tr3("Sync now", "立即同步", "立即同步")
                textStyle: "textButton"
                color: Theme.accent
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: parent.enabled
            onClicked: screen.vm.syncNow()
        }
    }

    KitText {
        objectName: "cloudSyncBusyLine"
        Layout.fillWidth: true
        visible: screen.vm.busy
        horizontalAlignment: Text.AlignHCenter
        text: Loc.tr3("Syncing…", "同步中…", "同步中…")
        textStyle: "bodyMedium"
        color: Theme.mutedText
    }

    KitText {
        objectName: "cloudSyncRegisteredNote"
        Layout.fillWidth: true
        visible: screen.vm.registered
        wrapMode: Text.WordWrap
        text: Loc.tr3("Registered. Your store activates automatically — uploads will begin shortly.",
                      "已註冊。系統會自動開通，稍後就會開始上傳。", "已注册。系统会自动开通，稍后就会开始上传。")
        textStyle: "bodyMedium"
        color: Theme.mutedText
    }

    Rectangle {
        objectName: "enableCloudUploadButton"
        Layout.fillWidth: true
        visible: screen.vm.enableShown
        implicitHeight: Ui.h(52)
        radius: Ui.r(Theme.radiusLg)
        color: Theme.accent
        Row {
            anchors.centerIn: parent
            spacing: Ui.w(Theme.spaceSm)
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "cloud-upload"
                size: Ui.r(18)
                color: Theme.onPrimary
            }
            KitText {
                anchors.verticalCenter: parent.verticalCenter
                text: Loc.tr3("Enable cloud upload", "啟用雲端上傳", "启用云端上传")
                textStyle: "filledButton"
                color: Theme.onPrimary
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: screen.vm.enableCloudUpload()
        }
    }
}

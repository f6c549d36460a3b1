import QtQuick
import QtQuick.Layouts
import Glimmerpad

// Backup & Restore: the store is backed up to the cloud all the time and restored by signing in on
// a new device, so the page has no backup button; it offers the two data tools.
SettingsScaffold {
    id: screen
    objectName: "backupRestoreScreen"
    required property BackupRestoreViewModel vm
    required property var pageRouter
    router: pageRouter

    title: Loc.tr3("Backup & Restore", "備份與還原", "备份与还原")
    subtitle: Loc.tr3("Cloud backup, restore, and data tools", "雲端備份、還原與資料工具", "云端备份、还原与资料工具")

    SettingsCard {
        RowLayout {
            Layout.fillWidth: true
            spacing: Ui.w(Theme.spaceMd)
            AppIcon {
                name: "cloud-upload"
                size: Ui.r(22)
                color: Theme.accent
            }
            KitText {
                Layout.fillWidth: true
                text: Loc.tr3("Cloud backup & restore", "雲端備份與還原", "云端备份与还原")
                textStyle: "titleMedium"
                color: Theme.text
            }
        }
        KitText {
            objectName: "backupExplanation"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: Loc.tr3("Your store data is continuously backed up to the cloud. A new or reinstalled device restores it automatically when you sign in and take over as the Primary device.",
                          "店家資料會持續備份到雲端。新的或重新安裝的裝置，登入並接手成為主機時會自動還原。",
                          "店家资料会持续备份到云端。新的或重新安装的设备，登录并接手成为主机时会自动还原。")
            textStyle: "bodyMedium"
            color: Theme.mutedText
        }
    }

    SettingsSectionHeader {
        visible: screen.vm.toolsAvailable
        title: Loc.tr3("Data tools", "資料工具", "资料工具")
    }

    BackupDataToolTile {
        objectName: "loadDemoDataTile"
        visible: screen.vm.toolsAvailable
        iconName: "sparkle"
        accent: Theme.accent
        title: Loc.tr3("Load Demo Data", "載入示範資料", "载入示范资料")
        subtitle: Loc.tr3("Fill in missing demo data up to today", "補齊缺少的示範資料到今天", "补齐缺少的示范资料到今天")
        onTapped: screen.vm.loadDemoData()
    }

    BackupDataToolTile {
        objectName: "resetAllDataTile"
        visible: screen.vm.toolsAvailable
        iconName: "trash"
        accent: Theme.error
        title: Loc.tr3("Reset All Data", "重置所有資料", "重置所有资料")
        subtitle: Loc.tr3("Wipe local data and restart setup (developer only)", "清除本地資料並重新設定（僅供開發測試）",
                          "清除本地资料并重新设置（仅供开发测试）")
        onTapped: screen.vm.resetAllData()
    }
}

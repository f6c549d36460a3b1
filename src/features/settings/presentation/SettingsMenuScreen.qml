pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The entry of the settings area: four sections of tiles, each leading to one settings screen,
// several with a live summary. Tiles of screens not built yet open their "not available yet" page.
SettingsScaffold {
    id: screen
    objectName: "settingsMenuScreen"
    required property SettingsMenuViewModel vm
    required property var pageRouter

    title: Loc.tr3("Settings", "設定", "设置")
    subtitle: Loc.tr3("System Configuration", "系統設定與管理", "系统设置与管理")
    backShown: false
    // The page below a stacked one: its scrolled rows stay inside its own frame.
    clip: true
    trailing: Text {
        objectName: "appVersionLabel"
        text: screen.vm.versionLabel
        visible: text.length > 0
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }

    Component.onCompleted: vm.load()

    // "replace": the target takes the menu's place; "stack": it is laid over the menu.
    function open(route, stack) {
        if (stack)
            screen.pageRouter.push(route)
        else
            screen.pageRouter.go(route)
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: Ui.h(Theme.spaceSm)

        SettingsSectionHeader { title: Loc.tr3("Business", "業務設定", "业务设置") }
        SettingsMenuTile {
            iconName: "percent"; accentColor: Theme.success
            title: Loc.tr3("General Settings", "一般設定", "一般设置")
            subtitle: screen.vm.taxSummary
            onTapped: screen.open("/settings/general", false)
        }
        SettingsMenuTile {
            iconName: "point-of-sale"; accentColor: Theme.accent
            title: Loc.tr3("Store Information", "店家資訊", "店家信息")
            subtitle: Loc.tr3("Name · Address · Hours · Logo", "名稱 · 地址 · 營業時間 · Logo", "名称 · 地址 · 营业时间 · Logo")
            onTapped: screen.open("/settings/store-info", false)
        }
        SettingsMenuTile {
            anchorKey: "settings.menu"
            iconName: "spa"; accentColor: Theme.danger
            title: Loc.tr3("Menu", "菜單", "菜单")
            subtitle: screen.vm.categorySummary
            onTapped: screen.open("/settings/menu", true)
        }
        SettingsMenuTile {
            iconName: "stairs"; accentColor: Theme.secondary
            title: Loc.tr3("Service Packages", "服務套餐", "服务套餐")
            subtitle: Loc.tr3("Bundle sessions and sell at a discount", "組合多次服務並享優惠價", "组合多次服务并享优惠价")
            onTapped: screen.open("/settings/service-packages", false)
        }
        SettingsMenuTile {
            iconName: "ticket"; accentColor: Theme.warning
            title: Loc.tr3("Gift Certificate", "服務券", "服务券")
            subtitle: Loc.tr3("One-time service certificates sold by serial number", "以序號販售的單次服務券", "按序号销售的单次服务券")
            onTapped: screen.open("/settings/gift-certificates", false)
        }
        SettingsMenuTile {
            visible: screen.vm.showCertificateRecords
            iconName: "receipt"; accentColor: Theme.warning
            title: Loc.tr3("Gift Certificate Records", "服務券記錄", "服务券记录")
            subtitle: Loc.tr3("Sold certificates, their status and history", "查看已售出服務券的狀態與歷史紀錄", "查看已售出服务券的状态与历史记录")
            onTapped: screen.open("/settings/certificate-records", false)
        }
        SettingsMenuTile {
            iconName: "devices"; accentColor: Theme.secondary
            title: Loc.tr3("Resources", "資源管理", "资源管理")
            subtitle: screen.vm.resourceSummary
            onTapped: screen.open("/settings/resources", false)
        }
        SettingsMenuTile {
            iconName: "star"; accentColor: Theme.warning
            title: Loc.tr3("Loyalty Program", "會員計劃", "会员计划")
            subtitle: Loc.tr3("Membership tiers · Points · Rewards", "會員等級 · 積分 · 獎勵", "会员等级 · 积分 · 奖励")
            onTapped: screen.open("/settings/loyalty", false)
        }
        SettingsMenuTile {
            iconName: "credit-card"; accentColor: Theme.error
            title: Loc.tr3("Gift Cards", "禮品卡", "礼品卡")
            subtitle: Loc.tr3("View balances, adjust, refund", "查看餘額、調整、退款", "查看余额、调整、退款")
            onTapped: screen.open("/settings/gift-cards", false)
        }

        SettingsSectionHeader { Layout.topMargin: Ui.h(Theme.spaceLg); title: Loc.tr3("Operations", "營運", "营运") }
        SettingsMenuTile {
            iconName: "calendar"; accentColor: Theme.accent
            title: Loc.tr3("Appointment", "預約", "预约")
            subtitle: Loc.tr3("Slot interval · Time format · Reminders", "時段間隔 · 時間格式 · 提醒", "时段间隔 · 时间格式 · 提醒")
            onTapped: screen.open("/settings/appointment", true)
        }
        SettingsMenuTile {
            iconName: "money"; accentColor: Theme.success
            title: Loc.tr3("Payment Methods", "付款方式", "付款方式")
            subtitle: Loc.tr3("Money collected outside the POS, such as Zelle or Check", "在 POS 以外收的款，例如 Zelle 或支票", "在 POS 以外收的款，例如 Zelle 或支票")
            onTapped: screen.open("/settings/payment-methods", true)
        }
        SettingsMenuTile {
            iconName: "block"; accentColor: Theme.error
            title: Loc.tr3("Void Reasons", "作廢原因", "作废原因")
            subtitle: Loc.tr3("Quick reasons staff pick when voiding a ticket", "店員作廢帳單時可快速選用的原因", "店员作废账单时可快速选用的原因")
            onTapped: screen.open("/settings/void-reasons", true)
        }
        SettingsMenuTile {
            anchorKey: "settings.cloud_sync"
            iconName: "cloud"; accentColor: Theme.accent
            title: Loc.tr3("Cloud Sync", "雲端同步", "云端同步")
            subtitle: Loc.tr3("Cloud status · Last sync · Conflicts", "連線狀態 · 上次同步 · 衝突", "连接状态 · 上次同步 · 冲突")
            onTapped: screen.open("/settings/cloud-sync", false)
        }

        SettingsSectionHeader { Layout.topMargin: Ui.h(Theme.spaceLg); title: Loc.tr3("Staff", "人員管理", "人员管理") }
        SettingsMenuTile {
            anchorKey: "settings.staff_hub"
            iconName: "people"; accentColor: Theme.secondary
            title: Loc.tr3("Staff & Team", "員工團隊", "员工团队")
            subtitle: screen.vm.staffSummary
            onTapped: screen.open("/settings/staff-hub", true)
        }

        SettingsSectionHeader { Layout.topMargin: Ui.h(Theme.spaceLg); title: Loc.tr3("Devices & System", "設備與系統", "设备与系统") }
        SettingsMenuTile {
            iconName: "swap"; accentColor: Theme.secondary
            title: Loc.tr3("Device Role", "設備角色", "设备角色")
            subtitle: Loc.tr3("Primary / Secondary", "主機 / 分機切換", "主机 / 分机切换")
            onTapped: screen.open("/settings/device-role", false)
        }
        SettingsMenuTile {
            iconName: "credit-card"; accentColor: Theme.accent
            title: Loc.tr3("Payment Terminal", "付款終端機", "付款终端机")
            subtitle: screen.vm.terminalSummary
            onTapped: screen.open("/settings/terminal", false)
        }
        SettingsMenuTile {
            iconName: "receipt"; accentColor: Theme.mutedText
            title: Loc.tr3("Receipt Printer", "收據印表機", "收据打印机")
            subtitle: Loc.tr3("Connection", "連線方式", "连接方式")
            onTapped: screen.open("/settings/printer", false)
        }
        SettingsMenuTile {
            visible: screen.vm.showBackup
            iconName: "cloud-upload"; accentColor: Theme.warning
            title: Loc.tr3("Backup & Restore", "備份與還原", "备份与还原")
            subtitle: Loc.tr3("Export · Import · Reset", "匯出 · 匯入 · 重置", "导出 · 导入 · 重置")
            onTapped: screen.open("/settings/backup", true)
        }
        SettingsMenuTile {
            iconName: "gear"; accentColor: Theme.success
            title: Loc.tr3("Language", "語言", "语言")
            subtitle: Loc.tr3("Display language", "顯示語言", "显示语言")
            onTapped: screen.open("/settings/language", false)
        }
        SettingsMenuTile {
            visible: screen.vm.showExit
            iconName: "power"; accentColor: Theme.error
            title: Loc.tr3("Exit program", "結束程式", "退出程序")
            subtitle: Loc.tr3("Close the POS on this computer", "關閉這台電腦上的 POS", "关闭这台电脑上的 POS")
            onTapped: screen.vm.exitProgram()
        }
    }
}

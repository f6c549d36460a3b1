import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The form and menu list kits in the settings kit gallery.
ColumnLayout {
    spacing: Ui.h(Theme.spaceSm)
    FormCard {
        title: Loc.tr3("Pricing", "價格", "价格")
        iconName: "money"
        trailing: MenuReorderToggleChip { reorder: false }
        FormFieldLabel {
            label: Loc.tr3("Name", "名稱", "名称")
            required: true
            gap: 4
            GlassTextField { Layout.fillWidth: true; text: Loc.tr3("Gel manicure", "凝膠美甲", "凝胶美甲") }
        }
        Flow {
            Layout.fillWidth: true
            spacing: Ui.w(Theme.spaceXs)
            SelectableChip { label: Loc.tr3("Hair", "頭髮", "头发"); selected: true }
            SelectableChip { label: Loc.tr3("Nails", "美甲", "美甲") }
        }
        FormSwitchRow {
            title: Loc.tr3("Booking deposit", "預約訂金", "预约订金")
            subtitle: Loc.tr3("Ask for a deposit when booked online", "線上預約時收取訂金", "线上预约时收取订金")
            value: true
        }
    }
    RowLayout {
        Layout.fillWidth: true
        MenuGlassSearchField {
            Layout.fillWidth: true
            hintText: Loc.tr3("Search items", "搜尋項目", "搜寻项目")
            query: "oil"
            text: "oil"
            clearTooltip: Loc.tr3("Clear search", "清除搜尋", "清除搜寻")
        }
        MenuShowHiddenToggle { label: Loc.tr3("Show deactivated", "顯示已停用", "显示已停用"); value: true }
    }
    MenuReorderHintBanner {
        Layout.fillWidth: true
        text: Loc.tr3("Drag the handles to change the order.", "拖曳把手調整順序。", "拖动把手调整顺序。")
    }
}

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
        PriceFieldLabel {
            priceType: "open"
            gap: 4
            GlassTextField { Layout.fillWidth: true; hintText: "0.00"; prefixText: "$" }
        }
        FormFieldLabel {
            label: Loc.tr3("Name", "名稱", "名称")
            required: true
            gap: 4
            GlassTextField { Layout.fillWidth: true; text: Loc.tr3("Gel manicure", "凝膠美甲", "凝胶美甲") }
        }
        Flow {
            Layout.fillWidth: true
            spacing: Ui.w(Theme.spaceXs)
            FormPresetChip { label: Loc.tr3("Weekdays", "平日", "平日"); active: true }
            FormPresetChip { label: Loc.tr3("Weekend", "週末", "周末") }
            SelectableChip { label: Loc.tr3("Hair", "頭髮", "头发"); selected: true }
            SelectableChip { label: Loc.tr3("Nails", "美甲", "美甲") }
        }
        FormSwitchRow {
            title: Loc.tr3("Booking deposit", "預約訂金", "预约订金")
            subtitle: Loc.tr3("Ask for a deposit when booked online", "線上預約時收取訂金", "线上预约时收取订金")
            value: true
        }
    }
    MenuCardShell {
        Layout.fillWidth: true
        accent: Theme.menuProductAccent
        Row {
            spacing: Ui.w(Theme.spaceXs)
            MenuTypeIconCircle { accent: Theme.menuProductAccent; iconName: "tag" }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: Ui.h(4)
                Text {
                    text: Loc.tr3("Argan hair oil", "摩洛哥護髮油", "摩洛哥护发油")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("titleMedium", Ui.sx)
                }
                Row {
                    spacing: Ui.w(4)
                    MenuStockBadge { stock: 3; text: Loc.tr3("Stock: ", "庫存：", "库存：") + 3 }
                    MenuNeutralChip { text: "SKU-2041" }
                    MenuAccentChip { text: Loc.tr3("Retail", "零售", "零售"); accent: Theme.menuProductAccent }
                }
            }
        }
    }
    MenuCardShell {
        Layout.fillWidth: true
        active: false
        reorderMode: true
        Row {
            spacing: Ui.w(Theme.spaceXs)
            MenuReorderHandle { anchors.verticalCenter: parent.verticalCenter; index: 1 }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Loc.tr3("Hair colour", "染髮", "染发")
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("titleMedium", Ui.sx)
            }
            MenuHiddenBadge { anchors.verticalCenter: parent.verticalCenter; text: Loc.tr3("Hidden", "已隱藏", "已隐藏") }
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

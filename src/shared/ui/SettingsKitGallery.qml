pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The settings, form and menu list kits on one page, in the active theme and language: for
// developers and for the screenshot tests.
SettingsScaffold {
    id: gallery
    objectName: "settingsKitGallery"
    width: 1280
    height: 800
    title: Loc.tr3("General Settings", "一般設定", "一般设置")
    subtitle: Loc.tr3("Taxes, tips and daily sessions", "稅率、小費與每日營業", "税率、小费与每日营业")
    trailing: SettingsSaveIconButton { tooltip: Loc.tr3("Save", "儲存", "保存") }

    RowLayout {
        Layout.fillWidth: true
        spacing: Ui.w(Theme.spaceXl)
        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            spacing: Ui.h(Theme.spaceMd)
            SettingsSectionHeader { title: Loc.tr3("Taxes", "稅率", "税率"); iconName: "percent" }
            SettingsCard {
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Ui.w(Theme.spaceMd)
                    SettingsField {
                        label: Loc.tr3("Service tax", "服務稅率", "服务税率")
                        keyboard: "decimal"
                        text: "8.875"
                        suffixText: "%"
                        helpText: Loc.tr3("Charged on services", "服務項目適用", "服务项目适用")
                    }
                    SettingsField {
                        label: Loc.tr3("Product tax", "產品稅率", "产品税率")
                        keyboard: "decimal"
                        text: "120"
                        suffixText: "%"
                        errorText: Loc.tr3("Enter 0 to 100", "請輸入 0 到 100", "请输入 0 到 100")
                    }
                }
            }
            SettingsToggleTile {
                title: Loc.tr3("Tip on subtotal + tax", "小費含稅計算", "小费含税计算")
                description: Loc.tr3("Suggested tips include the tax", "建議小費以含稅金額計算", "建议小费以含税金额计算")
                value: true
            }
            SettingsToggleTile {
                title: Loc.tr3("Blind close", "盲點收銀", "盲点收银")
                description: Loc.tr3("Only a manager can change this", "只有經理可以變更", "只有经理可以更改")
                canChange: false
            }
            SettingsBlock {
                title: Loc.tr3("Pricing adjustment", "價格調整", "价格调整")
                description: Loc.tr3("A surcharge on cards or a discount for cash", "刷卡加收或現金折扣", "刷卡加收或现金折扣")
                SettingsChipGroup {
                    values: ["none", "surcharge", "cashDiscount"]
                    selected: "surcharge"
                    labelOf: v => v === "none" ? Loc.tr3("None", "無", "无")
                                 : v === "surcharge" ? Loc.tr3("Surcharge", "加收", "加收") : Loc.tr3("Cash discount", "現金折扣", "现金折扣")
                }
            }
            SettingsCard {
                tappable: true
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        Text {
                            Layout.fillWidth: true
                            text: Loc.tr3("Business day cutoff", "營業日切換時間", "营业日切换时间")
                            textFormat: Text.PlainText
                            color: Theme.text
                            font: Theme.font("titleMedium", Ui.sx)
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "04:00"
                            textFormat: Text.PlainText
                            color: Theme.mutedText
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                    }
                    AppIcon { name: "clock"; size: Ui.r(22); color: Theme.accent }
                }
            }
        }
        ColumnLayout {
            objectName: "settingsGalleryRight"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            spacing: Ui.h(Theme.spaceMd)
            SettingsSectionHeader {
                title: Loc.tr3("Devices", "裝置", "设备")
                iconName: "devices"
                trailing: SettingsInlineSaveButton { label: Loc.tr3("Save", "儲存", "保存") }
            }
            GlassDropdownMenu {
                Layout.fillWidth: true
                label: Loc.tr3("Terminal brand", "刷卡機品牌", "刷卡机品牌")
                initialValue: "codepay"
                entries: [{ value: "codepay", label: "CodePay" }, { value: "dejavoo", label: "Dejavoo" }]
            }
            RowLayout {
                spacing: Ui.w(Theme.spaceSm)
                SettingsSecondaryButton { text: Loc.tr3("Scan network", "掃描網路", "扫描网络") }
                SettingsSecondaryButton { text: Loc.tr3("Test print", "測試列印", "测试打印"); enabled: false }
                SettingsInlineSaveButton { label: Loc.tr3("Save", "儲存", "保存"); saving: true }
            }
            SettingsState {
                objectName: "settingsGalleryError"
                error: Loc.tr3("Can't reach the main device.", "連不上主機。", "连不上主机。")
            }
            MenuReorderToggleChip { reorder: true }
            SettingsState {
                iconName: "calendar"
                title: Loc.tr3("No holidays yet", "尚無假日", "尚无假日")
                hint: Loc.tr3("Add the days the store is closed", "新增店休日期", "新增店休日期")
            }
        }
        KitFormsGallerySection {
            objectName: "settingsGalleryForms"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The product form over the category's list: its names, category, price type and prices, SKU,
// stock and stock tracking. Save runs the list's save; the page stays until it went through.
FormPage {
    id: page
    objectName: "productFormPage"
    required property ProductFormViewModel vm
    canLeave: !vm.saving
    unsaved: vm.unsaved
    onLeaveAsked: vm.leave()
    Connections {
        target: page.vm
        function onFinished() { page.answer(true) }
        function onLeft() { page.answer(undefined) }
    }

    SettingsScaffold {
        anchors.fill: parent
        title: page.vm.title
        subtitle: Loc.tr3("Product", "商品", "商品")
        backShown: true
        backEnabled: page.canLeave
        onBackTapped: page.leave()
        trailing: SettingsSaveIconButton {
            objectName: "productFormSave"
            tooltip: Loc.tr3("Save", "儲存", "保存")
            onActivated: page.vm.save()
        }

        FormCard {
            title: Loc.tr3("Identity & Pricing", "基本資料與價格", "基本资料与价格")
            iconName: "tag"
            FormFieldLabel {
                Layout.fillWidth: true
                label: page.vm.nameLabel
                GlassTextField {
                    objectName: "productFormName"
                    Layout.fillWidth: true
                    text: page.vm.name
                    onEdited: text => page.vm.name = text
                }
            }
            FormFieldLabel {
                Layout.fillWidth: true
                visible: page.vm.showNameAlt
                label: page.vm.nameAltLabel
                GlassTextField {
                    objectName: "productFormNameAlt"
                    Layout.fillWidth: true
                    text: page.vm.nameAlt
                    onEdited: text => page.vm.nameAlt = text
                }
            }
            FormFieldLabel {
                Layout.fillWidth: true
                label: Loc.tr3("Category", "類別", "类别")
                GlassDropdownMenu {
                    objectName: "productFormCategory"
                    Layout.fillWidth: true
                    visible: page.vm.categoryState === "ready"
                    entries: page.vm.categoryEntries
                    initialValue: page.vm.categoryId
                    onChosen: value => page.vm.categoryId = value
                }
                Rectangle {
                    Layout.fillWidth: true
                    visible: page.vm.categoryState === "loading"
                    implicitHeight: Ui.h(3)
                    color: Theme.withAlpha(Theme.accent, 0.4)
                }
                Text {
                    Layout.fillWidth: true
                    visible: page.vm.categoryState === "error"
                    text: page.vm.categoryError
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.error
                    font: Theme.font("caption", Ui.sx)
                }
            }
            FormFieldLabel {
                Layout.fillWidth: true
                label: Loc.tr3("Pricing Type", "定價類型", "定价类型")
                SettingsChipGroup {
                    objectName: "productFormPriceType"
                    values: ["fixed", "open"]
                    selected: page.vm.priceType
                    labelOf: value => value === "fixed" ? Loc.tr3("Fixed Price", "固定定價", "固定定价")
                                                        : Loc.tr3("Open Price", "開放定價", "开放定价")
                    onChosen: value => page.vm.priceType = value
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceMd)
                PriceFieldLabel {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    priceType: page.vm.priceType
                    GlassTextField {
                        id: priceField
                        objectName: "productFormPrice"
                        Layout.fillWidth: true
                        enabled: page.vm.priceType !== "open"
                        prefixText: "$ "
                        hintText: "0.00"
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        text: page.vm.price
                        onEdited: text => { page.vm.price = text; if (priceField.text !== page.vm.price) priceField.text = page.vm.price }
                    }
                }
                FormFieldLabel {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: Loc.tr3("Cost Price", "進貨價", "进货价")
                    GlassTextField {
                        id: costField
                        objectName: "productFormCost"
                        Layout.fillWidth: true
                        prefixText: "$ "
                        hintText: Loc.tr3("Not set", "未設定", "未设置")
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        text: page.vm.costPrice
                        onEdited: text => { page.vm.costPrice = text; if (costField.text !== page.vm.costPrice) costField.text = page.vm.costPrice }
                    }
                }
            }
        }
        FormCard {
            title: Loc.tr3("Inventory", "庫存", "库存")
            iconName: "inbox"
            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceMd)
                FormFieldLabel {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "SKU"
                    GlassTextField {
                        objectName: "productFormSku"
                        Layout.fillWidth: true
                        text: page.vm.sku
                        onEdited: text => page.vm.sku = text
                    }
                }
                FormFieldLabel {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "Stock"
                    GlassTextField {
                        id: stockField
                        objectName: "productFormStock"
                        Layout.fillWidth: true
                        hintText: "0"
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: page.vm.stock
                        onEdited: text => { page.vm.stock = text; if (stockField.text !== page.vm.stock) stockField.text = page.vm.stock }
                    }
                }
            }
            FormSwitchRow {
                switchName: "productFormTrack"
                title: Loc.tr3("Track inventory", "追蹤庫存", "追踪库存")
                value: page.vm.trackInventory
                onToggled: value => page.vm.trackInventory = value
            }
        }
    }
}

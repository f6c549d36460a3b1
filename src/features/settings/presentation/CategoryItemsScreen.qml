pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The items of one category: its services or its products as cards under the toolbar (for products
// with the stock filter first), with the add button; in reorder mode the hint in the toolbar's
// place and cards with drag handles. The forms are opened by the view-model.
SettingsScaffold {
    id: screen
    objectName: "categoryItemsScreen"
    required property CategoryItemsViewModel vm
    readonly property bool products: vm.body === "product"
    readonly property bool shown: vm.body === "service" || vm.body === "product"
    readonly property color kindTone: products ? Theme.menuProductAccent : Theme.menuServiceAccent
    title: vm.title
    subtitle: shown ? vm.subtitle : ""
    backShown: true
    trailing: MenuReorderToggleChip {
        objectName: "itemsReorderToggle"
        visible: screen.shown
        reorder: screen.vm.reorderMode
        onTapped: { AppHaptics.lightImpact(); screen.vm.toggleReorder() }
    }
    floatingButton: KitButton {
        objectName: "itemsAdd"
        visible: screen.shown && !screen.vm.reorderMode
        filled: true
        text: "+  " + Loc.tr3("Add Item", "新增項目", "新增项目")
        onClicked: screen.vm.create()
    }

    SettingsState {
        objectName: "itemsScreenState"
        Layout.fillWidth: true
        visible: !screen.shown
        loading: screen.vm.body === "loading"
        iconName: "tag"
        title: screen.vm.body === "notFound"
               ? Loc.tr3("Load failed: Category not found", "載入失敗：Category not found", "载入失败：Category not found") : ""
        error: screen.vm.body === "error" ? screen.vm.errorText : undefined
    }
    CloudSaveNoticesSliver {
        Layout.fillWidth: true
        visible: screen.vm.body === "service"
        scope: "menu"
    }
    MenuReorderHintBanner {
        objectName: "itemsReorderHint"
        Layout.fillWidth: true
        visible: screen.shown && screen.vm.reorderMode
        text: Loc.tr3("Drag the handles to reorder. Tap Done when finished.", "拖動手柄調整順序，完成後點擊「完成」",
                      "拖动手柄调整顺序，完成后点击「完成」")
    }
    RowLayout {
        objectName: "itemsToolbar"
        Layout.fillWidth: true
        visible: screen.shown && !screen.vm.reorderMode
        spacing: Ui.w(Theme.spaceMd)
        Rectangle {
            objectName: "itemsStockFilter"
            visible: screen.products
            implicitWidth: segments.implicitWidth + Ui.w(8)
            implicitHeight: segments.implicitHeight + Ui.h(8)
            radius: height / 2
            color: Theme.dark ? Theme.withAlpha(Theme.text, 0.06) : Theme.withAlpha(Theme.cardSurface, 0.7)
            border.width: 1
            border.color: Theme.withAlpha(Theme.text, 0.1)
            Row {
                id: segments
                anchors.centerIn: parent
                spacing: Ui.w(2)
                Repeater {
                    model: [
                        { value: "all", icon: "dashboard", tint: Theme.accent, label: Loc.tr3("All", "全部", "全部") },
                        { value: "inStock", icon: "check-circle", tint: Theme.stockHealthy, label: Loc.tr3("In Stock", "有庫存", "有库存") },
                        { value: "low", icon: "warning", tint: Theme.stockLow, label: Loc.tr3("Low", "偏低", "偏低") },
                        { value: "out", icon: "minus-circle", tint: Theme.stockOut, label: Loc.tr3("Out", "缺貨", "缺货") }
                    ]
                    delegate: Rectangle {
                        id: chip
                        required property var modelData
                        readonly property bool selected: screen.vm.stockFilter === modelData.value
                        objectName: "itemsStockChip_" + modelData.value
                        implicitWidth: chipRow.implicitWidth + Ui.w(24)
                        implicitHeight: Ui.h(36)
                        radius: height / 2
                        color: selected ? Theme.withAlpha(chip.modelData.tint, Theme.dark ? 0.18 : 0.12) : Theme.clear
                        Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 180 } }
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: Ui.w(6)
                            AppIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: chip.modelData.icon
                                size: Ui.r(16)
                                color: chip.selected ? chip.modelData.tint : Theme.withAlpha(Theme.text, 0.55)
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: chip.modelData.label
                                textFormat: Text.PlainText
                                color: chip.selected ? chip.modelData.tint : Theme.withAlpha(Theme.text, 0.55)
                                font: Theme.font(chip.selected ? "labelStrong" : "labelLarge", Ui.sx)
                            }
                        }
                        TapHandler {
                            onTapped: { AppHaptics.selectionClick(); screen.vm.stockFilter = chip.modelData.value }
                        }
                    }
                }
            }
        }
        MenuGlassSearchField {
            id: search
            objectName: "itemsSearch"
            Layout.fillWidth: true
            query: screen.vm.query.trim()
            hintText: Loc.tr3("Search items", "搜尋項目", "搜寻项目")
            clearTooltip: Loc.tr3("Clear search", "清除搜尋", "清除搜寻")
            onQueryEdited: (value) => screen.vm.query = value
            Connections {
                target: screen.vm
                function onChanged() { if (screen.vm.query.length === 0 && search.text.length > 0) search.text = "" }
            }
        }
        MenuShowHiddenToggle {
            objectName: "itemsShowHidden"
            label: Loc.tr3("Show deactivated", "顯示已停用", "显示已停用")
            value: screen.vm.showHidden
            onToggled: (value) => screen.vm.showHidden = value
        }
    }

    SettingsState {
        objectName: "itemsListState"
        Layout.fillWidth: true
        visible: screen.shown && (screen.vm.listState === "loading" || screen.vm.listState === "error")
        loading: screen.vm.listState === "loading"
        error: screen.vm.listState === "error" ? screen.vm.errorText : undefined
    }

    Item {
        objectName: "itemsEmptyState"
        Layout.fillWidth: true
        Layout.topMargin: Ui.h(48)
        visible: screen.shown && screen.vm.listState === "empty"
        implicitHeight: itemsEmptyColumn.implicitHeight
        ColumnLayout {
            id: itemsEmptyColumn
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Ui.h(Theme.spaceMd)
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: Ui.r(72)
                height: width
                radius: width / 2
                color: Theme.withAlpha(screen.kindTone, 0.12)
                AppIcon { anchors.centerIn: parent; name: screen.products ? "tag" : "spa"; size: Ui.r(32); color: screen.kindTone }
            }
            Text {
                objectName: "itemsEmptyTitle"
                Layout.alignment: Qt.AlignHCenter
                text: screen.products ? Loc.tr3("No products yet", "尚無產品", "尚无产品") : Loc.tr3("No services", "尚無服務項目", "尚无服务项目")
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("titleMedium", Ui.sx)
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: screen.products
                      ? Loc.tr3("Add the retail items you stock in this category", "新增此分類下販售的零售產品", "新增此分类下贩售的零售产品")
                      : Loc.tr3("Add the treatments you offer in this category", "新增此分類下提供的療程或服務", "新增此分类下提供的疗程或服务")
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
            }
            KitButton {
                objectName: "itemsEmptyCreate"
                Layout.alignment: Qt.AlignHCenter
                filled: true
                text: "+  " + (screen.products ? Loc.tr3("Add your first product", "新增第一個產品", "新增第一个产品")
                                               : Loc.tr3("Add your first service", "新增第一個服務", "新增第一个服务"))
                onClicked: screen.vm.create()
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: screen.products
                      ? Loc.tr3("Try: Shampoo · Conditioner · Hair Oil", "範例：洗髮精 · 護髮素 · 護髮油", "范例：洗发精 · 护发素 · 护发油")
                      : Loc.tr3("Try: Haircut · Color · Manicure", "範例：剪髮 · 染髮 · 美甲", "范例：剪发 · 染发 · 美甲")
                textFormat: Text.PlainText
                color: Theme.hintText
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
    }

    Item {
        objectName: "itemsNoMatch"
        Layout.fillWidth: true
        Layout.topMargin: Ui.h(48)
        visible: screen.shown && screen.vm.listState === "noMatch"
        implicitHeight: itemsNoMatchColumn.implicitHeight
        ColumnLayout {
            id: itemsNoMatchColumn
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Ui.h(Theme.spaceMd)
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "search-off"
                size: Ui.r(56)
                color: Theme.withAlpha(Theme.text, 0.25)
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: Loc.tr3("No matching items", "找不到符合的項目", "找不到符合的项目")
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("titleMedium", Ui.sx)
            }
            KitButton {
                objectName: "itemsClearFilters"
                Layout.alignment: Qt.AlignHCenter
                border.width: 0
                text: "×  " + Loc.tr3("Clear filters", "清除篩選", "清除筛选")
                onClicked: screen.vm.clearFilters()
            }
        }
    }

    Column {
        id: cards
        objectName: "itemsList"
        Layout.fillWidth: true
        visible: screen.shown && screen.vm.listState === "rows"
        spacing: Ui.h(Theme.spaceSm)
        // The drag in progress, shared by the rows so they make room for the dragged one.
        MenuReorderFlow {
            id: reorderFlow
            count: screen.vm.rows.length
        }
        Repeater {
            model: screen.products ? [] : screen.vm.rows
            delegate: CatalogueServiceRow {
                required property var modelData
                required property int index
                width: cards.width
                row: modelData
                rowIndex: index
                reorderMode: screen.vm.reorderMode
                step: height + cards.spacing
                flow: reorderFlow
                onEditRequested: (id) => screen.vm.edit(id)
                onToggleActiveRequested: (id) => screen.vm.toggleActive(id)
                onDropped: (from, to) => screen.vm.moveRow(from, Math.max(0, Math.min(to, screen.vm.rows.length - 1)))
            }
        }
        Repeater {
            model: screen.products ? screen.vm.rows : []
            delegate: MenuProductCard {
                required property var modelData
                required property int index
                width: cards.width
                row: modelData
                rowIndex: index
                reorderMode: screen.vm.reorderMode
                step: height + cards.spacing
                flow: reorderFlow
                onEditRequested: (id) => screen.vm.edit(id)
                onToggleActiveRequested: (id) => screen.vm.toggleActive(id)
                onDropped: (from, to) => screen.vm.moveRow(from, Math.max(0, Math.min(to, screen.vm.rows.length - 1)))
            }
        }
    }
}

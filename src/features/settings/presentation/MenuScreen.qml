pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The menu: every category of both kinds as a card, filtered by type, search text and visibility,
// with the add button; in reorder mode the hint in the toolbar's place and cards with drag handles.
// A card opens its category's items; the dialogs are opened by the view-model.
SettingsScaffold {
    id: screen
    objectName: "menuScreen"
    required property MenuScreenViewModel vm
    title: Loc.tr3("Menu", "菜單", "菜单")
    subtitle: vm.subtitle
    backShown: true
    trailing: RowLayout {
        spacing: Ui.w(Theme.spaceSm)
        IconActionButton {
            objectName: "menuAiImport"
            iconName: "sparkle"
            Accessible.name: Loc.tr3("AI Import Services", "AI 匯入服務", "AI 导入服务")
            onTapped: if (screen.router) screen.router.push("/settings/menu/ai-import")
        }
        MenuReorderToggleChip {
            objectName: "menuReorderToggle"
            reorder: screen.vm.reorderMode
            onTapped: { AppHaptics.lightImpact(); screen.vm.toggleReorder() }
        }
    }
    floatingButton: TourAnchor {
        anchorKey: "settings_menu.add_service"
        tap: function() { screen.vm.create() }
        visible: !screen.vm.reorderMode
        KitButton {
            objectName: "menuAddCategory"
            filled: true
            text: "+  " + Loc.tr3("Add Category", "新增類別", "新增类别")
            onClicked: screen.vm.create()
        }
    }

    CloudSaveNoticesSliver {
        Layout.fillWidth: true
        scope: "menu"
    }
    MenuReorderHintBanner {
        objectName: "menuReorderHint"
        Layout.fillWidth: true
        visible: screen.vm.reorderMode
        text: Loc.tr3("Drag the handles to reorder. Tap Done when finished.", "拖動手柄調整順序，完成後點擊「完成」",
                      "拖动手柄调整顺序，完成后点击「完成」")
    }
    RowLayout {
        objectName: "menuToolbar"
        Layout.fillWidth: true
        visible: !screen.vm.reorderMode
        spacing: Ui.w(Theme.spaceMd)
        Rectangle {
            objectName: "menuTypeFilter"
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
                        { value: "all", icon: "dashboard", label: Loc.tr3("All", "全部", "全部") },
                        { value: "service", icon: "spa", label: Loc.tr3("Services", "服務", "服务") },
                        { value: "product", icon: "tag", label: Loc.tr3("Products", "產品", "产品") }
                    ]
                    delegate: Rectangle {
                        id: chip
                        required property var modelData
                        readonly property bool selected: screen.vm.typeFilter === modelData.value
                        objectName: "menuTypeChip_" + modelData.value
                        implicitWidth: chipRow.implicitWidth + Ui.w(24)
                        implicitHeight: Ui.h(36)
                        radius: height / 2
                        color: selected ? Theme.withAlpha(Theme.accent, Theme.dark ? 0.18 : 0.10) : Theme.clear
                        Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 180 } }
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: Ui.w(6)
                            AppIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: chip.modelData.icon
                                size: Ui.r(16)
                                color: chip.selected ? Theme.accent : Theme.withAlpha(Theme.text, 0.55)
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: chip.modelData.label
                                textFormat: Text.PlainText
                                color: chip.selected ? Theme.accent : Theme.withAlpha(Theme.text, 0.55)
                                font: Theme.font(chip.selected ? "labelStrong" : "labelLarge", Ui.sx)
                            }
                        }
                        TapHandler {
                            onTapped: { AppHaptics.selectionClick(); screen.vm.typeFilter = chip.modelData.value }
                        }
                    }
                }
            }
        }
        MenuGlassSearchField {
            id: search
            objectName: "menuSearch"
            Layout.fillWidth: true
            query: screen.vm.query.trim()
            hintText: Loc.tr3("Search categories", "搜尋分類", "搜寻分类")
            clearTooltip: Loc.tr3("Clear search", "清除搜尋", "清除搜寻")
            onQueryEdited: (value) => screen.vm.query = value
            Connections {
                target: screen.vm
                function onChanged() { if (screen.vm.query.length === 0 && search.text.length > 0) search.text = "" }
            }
        }
        MenuShowHiddenToggle {
            objectName: "menuShowHidden"
            label: Loc.tr3("Show deactivated", "顯示已停用", "显示已停用")
            value: screen.vm.showHidden
            onToggled: (value) => screen.vm.showHidden = value
        }
    }

    SettingsState {
        objectName: "menuListState"
        Layout.fillWidth: true
        visible: screen.vm.listState === "loading" || screen.vm.listState === "error"
        loading: screen.vm.listState === "loading"
        error: screen.vm.listState === "error" ? screen.vm.errorText : undefined
    }

    Item {
        objectName: "menuEmptyState"
        Layout.fillWidth: true
        Layout.topMargin: Ui.h(48)
        visible: screen.vm.listState === "empty"
        implicitHeight: menuEmptyStateColumn.implicitHeight
    ColumnLayout {
        id: menuEmptyStateColumn
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Ui.h(Theme.spaceMd)
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: Ui.r(72)
            height: width
            radius: width / 2
            color: Theme.withAlpha(Theme.accent, 0.12)
            AppIcon { anchors.centerIn: parent; name: "note"; size: Ui.r(32); color: Theme.accent }
        }
        Text {
            objectName: "menuEmptyTitle"
            Layout.alignment: Qt.AlignHCenter
            text: screen.vm.emptyTitle
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("titleMedium", Ui.sx)
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: Loc.tr3("Tap \"+\" to create your first category", "點擊「+」新增第一個類別", "点击「+」新增第一个类别")
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        KitButton {
            objectName: "menuEmptyCreate"
            Layout.alignment: Qt.AlignHCenter
            filled: true
            text: "+  " + Loc.tr3("Create your first category", "建立第一個分類", "建立第一个分类")
            onClicked: screen.vm.create()
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: Loc.tr3("Try: Hair · Nail · Retail · Spa", "範例：頭髮 · 美甲 · 零售 · 水療", "范例：头发 · 美甲 · 零售 · 水疗")
            textFormat: Text.PlainText
            color: Theme.hintText
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
    }

    Item {
        objectName: "menuNoMatch"
        Layout.fillWidth: true
        Layout.topMargin: Ui.h(48)
        visible: screen.vm.listState === "noMatch"
        implicitHeight: menuNoMatchColumn.implicitHeight
    ColumnLayout {
        id: menuNoMatchColumn
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Ui.h(Theme.spaceMd)
        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "search"
            size: Ui.r(56)
            color: Theme.withAlpha(Theme.text, 0.25)
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: Loc.tr3("No matching categories", "找不到符合的分類", "找不到符合的分类")
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("titleMedium", Ui.sx)
        }
        KitButton {
            objectName: "menuClearFilters"
            Layout.alignment: Qt.AlignHCenter
            border.width: 0
            text: "×  " + Loc.tr3("Clear filters", "清除篩選", "清除筛选")
            onClicked: screen.vm.clearFilters()
        }
    }
    }

    // A long menu shows its first screen of cards at once and makes the others just after.
    property bool laterCardsMade: false
    Timer {
        interval: 50
        running: !screen.laterCardsMade && screen.vm.trailingRows.length > 0
        onTriggered: screen.laterCardsMade = true
    }

    Column {
        id: cards
        objectName: "menuCategoryList"
        Layout.fillWidth: true
        visible: screen.vm.listState === "rows"
        spacing: Ui.h(Theme.spaceSm)
        // The drag in progress, shared by the rows so they make room for the dragged one.
        MenuReorderFlow {
            id: reorderFlow
            count: screen.vm.rows.length
        }
        // The cards of the first screen are made with it; the rest once it has shown. Each entry
        // carries the row and its place in the whole list.
        Repeater {
            model: screen.vm.leadingRows
            delegate: categoryCard
        }
        Repeater {
            model: screen.laterCardsMade ? screen.vm.trailingRows : []
            delegate: categoryCard
        }
        Component {
            id: categoryCard
            MenuCategoryCard {
                required property var modelData
                width: cards.width
                row: modelData.row
                rowIndex: modelData.at
                reorderMode: screen.vm.reorderMode
                step: height + cards.spacing
                flow: reorderFlow
                onOpenRequested: (id) => { if (screen.router) screen.router.push(screen.vm.itemsLocation(id)) }
                onEditRequested: (id) => screen.vm.edit(id)
                onDisableRequested: (id) => screen.vm.disable(id)
                onEnableRequested: (id) => screen.vm.enable(id)
                onDropped: (from, to) => screen.vm.moveRow(from, Math.max(0, Math.min(to, screen.vm.rows.length - 1)))
            }
        }
    }
}

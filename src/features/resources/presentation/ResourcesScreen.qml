pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The store's resources: grouped by type (one card of matches while searching), with the add button;
// in reorder mode the hint in place of the search, and rows with drag handles that move a resource
// within its type. The dialogs are opened by the view-model.
SettingsScaffold {
    id: screen
    objectName: "resourcesScreen"
    required property ResourcesScreenViewModel vm
    title: Loc.tr3("Resources", "資源", "资源")
    subtitle: vm.subtitle
    backShown: true
    trailing: MenuReorderToggleChip {
        objectName: "resourcesReorderToggle"
        reorder: screen.vm.reorderMode
        onTapped: { AppHaptics.lightImpact(); screen.vm.toggleReorder() }
    }
    floatingButton: KitButton {
        objectName: "resourcesAdd"
        visible: !screen.vm.reorderMode
        filled: true
        text: "+  " + Loc.tr3("Add Resource", "新增資源", "新增资源")
        onClicked: screen.vm.openAdd()
    }

    MenuReorderHintBanner {
        objectName: "resourcesReorderHint"
        Layout.fillWidth: true
        visible: screen.vm.reorderMode
        text: Loc.tr3("Drag the handles to reorder. Tap Done when finished.", "拖動手柄調整順序，完成後點擊「完成」",
                      "拖动手柄调整顺序，完成后点击「完成」")
    }
    MenuShowHiddenToggle {
        objectName: "resourcesShowDeactivated"
        Layout.alignment: Qt.AlignRight
        visible: !screen.vm.reorderMode
        label: Loc.tr3("Show deactivated", "顯示已停用", "显示已停用")
        value: screen.vm.showDeactivated
        onToggled: (value) => { AppHaptics.selectionClick(); screen.vm.showDeactivated = value }
    }
    MenuGlassSearchField {
        objectName: "resourcesSearch"
        Layout.fillWidth: true
        visible: !screen.vm.reorderMode
        text: screen.vm.search
        query: screen.vm.search
        hintText: Loc.tr3("Search items", "搜尋項目", "搜索项目")
        clearTooltip: Loc.tr3("Clear search", "清除搜尋", "清除搜索")
        onQueryEdited: (text) => screen.vm.search = text
    }

    SettingsState {
        objectName: "resourcesLoading"
        Layout.fillWidth: true
        visible: !screen.vm.loaded && !screen.vm.query.failed
        loading: true
    }
    SettingsState {
        objectName: "resourcesFailed"
        Layout.fillWidth: true
        visible: !screen.vm.loaded && screen.vm.query.failed
        error: screen.vm.query.errorText
    }
    SettingsState {
        objectName: "resourcesEmpty"
        Layout.fillWidth: true
        visible: screen.vm.emptyText !== ""
        iconName: screen.vm.emptyText !== "" && screen.vm.search.trim() !== "" && !screen.vm.reorderMode ? "search-off" : "dashboard"
        title: screen.vm.emptyText
    }

    Repeater {
        model: screen.vm.groups
        delegate: ColumnLayout {
            id: group
            required property var modelData
            Layout.fillWidth: true
            Layout.bottomMargin: Ui.h(10)
            spacing: Ui.h(8)
            SettingsSectionHeader {
                Layout.fillWidth: true
                visible: group.modelData.header !== ""
                title: group.modelData.header
                iconName: group.modelData.icon
            }
            SettingsCard {
                Layout.fillWidth: true
                padding: 0
                Column {
                    width: parent.width
                    Repeater {
                        model: group.modelData.rows
                        delegate: ResourceRow {
                            required property var modelData
                            required property int index
                            width: parent ? parent.width : 0
                            row: modelData
                            rowIndex: index
                            reorderMode: screen.vm.reorderMode
                            last: index === group.modelData.rows.length - 1
                            onEditRequested: screen.vm.openEdit(modelData.id)
                            onDeactivateRequested: screen.vm.deactivate(modelData.id)
                            onReactivateRequested: screen.vm.reactivate(modelData.id)
                            onDropped: (from, to) => { AppHaptics.lightImpact(); screen.vm.move(group.modelData.type, from, to) }
                        }
                    }
                }
            }
        }
    }
    // Room below the last row, so the add button never covers it.
    Item { Layout.preferredHeight: Ui.h(100) }
}

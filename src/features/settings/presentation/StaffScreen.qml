pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The staff list: a card per member in the store's order, the show-deactivated toggle, the add
// button and reorder mode, whose cards carry drag handles. The view-model opens the dialogs.
SettingsScaffold {
    id: screen
    objectName: "staffScreen"
    required property StaffScreenViewModel vm
    title: Loc.tr3("Staff", "員工管理", "员工管理")
    subtitle: Loc.tr3("Staff Management", "員工帳號管理", "员工账号管理")
    backShown: true
    Binding { target: screen.vm; property: "dark"; value: Theme.dark }
    trailing: MenuReorderToggleChip {
        objectName: "staffReorderToggle"
        visible: screen.vm.reorderChipShown
        reorder: screen.vm.reorderMode
        onTapped: { AppHaptics.lightImpact(); screen.vm.toggleReorder() }
    }
    floatingButton: KitButton {
        objectName: "staffAdd"
        visible: !screen.vm.reorderMode
        filled: true
        text: "+  " + Loc.tr3("Add Staff", "新增員工", "新增员工")
        onClicked: screen.vm.add()
    }

    MenuReorderHintBanner {
        objectName: "staffReorderHint"
        Layout.fillWidth: true
        visible: screen.vm.reorderMode
        text: Loc.tr3("Drag the handles to reorder. Tap Done when finished.", "拖動手柄調整順序，完成後點擊「完成」",
                      "拖动手柄调整顺序，完成后点击「完成」")
    }
    RowLayout {
        Layout.fillWidth: true
        visible: !screen.vm.reorderMode
        Item { Layout.fillWidth: true }
        MenuShowHiddenToggle {
            objectName: "staffShowDeactivated"
            label: Loc.tr3("Show deactivated", "顯示已停用", "显示已停用")
            value: screen.vm.showDeactivated
            onToggled: (value) => { AppHaptics.selectionClick(); screen.vm.showDeactivated = value }
        }
    }
    SettingsState {
        objectName: "staffListState"
        Layout.fillWidth: true
        visible: screen.vm.listState !== "rows"
        loading: screen.vm.listState === "loading"
        error: screen.vm.listState === "error" ? screen.vm.errorText : undefined
        iconName: "people"
        title: Loc.tr3("No staff yet", "尚無員工資料", "尚无员工资料")
        hint: Loc.tr3("Tap + to add your first staff member", "點擊右下角 + 新增第一位員工", "点击右下角 + 新增第一位员工")
    }
    Column {
        id: cards
        objectName: "staffList"
        Layout.fillWidth: true
        visible: screen.vm.listState === "rows"
        spacing: Ui.h(Theme.spaceSm)
        // The drag in progress, shared by the rows so they make room for the dragged one.
        MenuReorderFlow {
            id: reorderFlow
            count: screen.vm.rows.length
        }
        Repeater {
            model: screen.vm.rows
            delegate: StaffCard {
                required property var modelData
                required property int index
                width: cards.width
                row: modelData
                rowIndex: index
                reorderMode: screen.vm.reorderMode
                step: height + cards.spacing
                flow: reorderFlow
                onEditRequested: (id) => screen.vm.edit(id)
                onDeactivateRequested: (id) => screen.vm.deactivate(id)
                onReactivateRequested: (id) => screen.vm.reactivate(id)
                onDropped: (from, to) => screen.vm.moveRow(from, Math.max(0, Math.min(to, screen.vm.rows.length - 1)))
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The store's own payment methods: each with its order arrows and on/off switch; the add button
// opens the name dialog. Names cannot be changed later.
SettingsScaffold {
    id: screen
    objectName: "paymentTypesScreen"
    required property PaymentTypesScreenViewModel vm
    required property var pageRouter
    router: pageRouter
    backShown: true
    title: Loc.tr3("Payment Methods", "付款方式", "付款方式")
    floatingButton: KitButton {
        objectName: "paymentTypesAdd"
        filled: true
        text: "+  " + Loc.tr3("Add Payment Method", "新增付款方式", "新增付款方式")
        onClicked: screen.vm.add()
    }

    KitText {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        color: Theme.mutedText
        text: Loc.tr3("Money collected outside the POS, such as Zelle or Check. A name cannot be changed later: turn it off and add a new one.",
                      "在 POS 之外收取的款項，例如 Zelle 或支票。名稱建立後無法修改：請將其關閉並新增一個。",
                      "在 POS 之外收取的款项，例如 Zelle 或支票。名称建立后无法修改：请将其关闭并新增一个。")
    }
    SettingsState {
        objectName: "paymentTypesState"
        Layout.fillWidth: true
        visible: screen.vm.listState !== "rows"
        loading: screen.vm.listState === "loading"
        error: screen.vm.listState === "error" ? screen.vm.errorText : undefined
        iconName: "money"
        title: Loc.tr3("No payment methods added", "尚未新增付款方式", "尚未新增付款方式")
    }
    Repeater {
        model: screen.vm.listState === "rows" ? screen.vm.rows : []
        delegate: SettingsToggleTile {
            id: tile
            required property var modelData
            required property int index
            objectName: "paymentType_" + modelData.name
            Layout.fillWidth: true
            title: modelData.name
            trailing: RowLayout {
                spacing: Ui.w(Theme.spaceSm)
                MenuIconBtn {
                    objectName: "paymentTypeUp_" + tile.modelData.name
                    enabled: !tile.modelData.first
                    opacity: enabled ? 1 : 0.35
                    iconName: "chevron-up"
                    tooltip: Loc.tr3("Move up", "上移", "上移")
                    onTapped: screen.vm.move(tile.index, tile.index - 1)
                }
                MenuIconBtn {
                    objectName: "paymentTypeDown_" + tile.modelData.name
                    enabled: !tile.modelData.last
                    opacity: enabled ? 1 : 0.35
                    iconName: "chevron-down"
                    tooltip: Loc.tr3("Move down", "下移", "下移")
                    onTapped: screen.vm.move(tile.index, tile.index + 1)
                }
                KitSwitch {
                    objectName: "paymentTypeSwitch_" + tile.modelData.name
                    Accessible.name: tile.modelData.name
                    checked: tile.modelData.isActive
                    onToggled: value => screen.vm.setActive(tile.index, value)
                }
            }
        }
    }
}

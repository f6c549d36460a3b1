pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The time-off and overtime types, one card each with its colour, effect and the move and delete
// buttons; the add button opens the type dialog.
SettingsScaffold {
    id: screen
    objectName: "timeOffTypesScreen"
    required property TimeOffTypesScreenViewModel vm
    title: Loc.tr3("Time Off / OT Types", "請假/加班類型", "请假/加班类型")
    backShown: true
    floatingButton: KitButton {
        objectName: "timeOffTypesAdd"
        filled: true
        text: "+  " + Loc.tr3("Add a new time-off/overtime type", "新增請假/加班類型", "新增请假/加班类型")
        onClicked: screen.vm.add()
    }

    SettingsState {
        objectName: "timeOffTypesState"
        Layout.fillWidth: true
        visible: screen.vm.listState !== "rows"
        loading: screen.vm.listState === "loading"
        error: screen.vm.listState === "error" ? screen.vm.errorText : undefined
        iconName: "calendar"
        title: Loc.tr3("No types yet — tap + to add one", "尚無類型 — 點擊 + 新增", "尚无类型 — 点击 + 新增")
    }
    Repeater {
        model: screen.vm.listState === "rows" ? screen.vm.rows : []
        delegate: SettingsCard {
            id: card
            required property var modelData
            required property int index
            objectName: "timeOffType_" + modelData.name
            Layout.fillWidth: true
            RowLayout {
                width: parent.width
                spacing: Ui.w(Theme.spaceMd)
                Rectangle {
                    Layout.preferredWidth: Ui.r(14)
                    Layout.preferredHeight: Ui.r(14)
                    radius: width / 2
                    color: card.modelData.color
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: Ui.h(2)
                    Text {
                        Layout.fillWidth: true
                        text: card.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font: Theme.font("titleMedium", Ui.sx)
                    }
                    Text {
                        Layout.fillWidth: true
                        text: card.modelData.effectText
                        textFormat: Text.PlainText
                        color: Theme.mutedText
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                }
                MenuIconBtn {
                    objectName: "timeOffTypeUp_" + card.modelData.name
                    enabled: !card.modelData.first
                    opacity: enabled ? 1 : 0.35
                    iconName: "chevron-up"
                    tooltip: Loc.tr3("Move up", "上移", "上移")
                    onTapped: screen.vm.moveUp(card.index)
                }
                MenuIconBtn {
                    objectName: "timeOffTypeDown_" + card.modelData.name
                    enabled: !card.modelData.last
                    opacity: enabled ? 1 : 0.35
                    iconName: "chevron-down"
                    tooltip: Loc.tr3("Move down", "下移", "下移")
                    onTapped: screen.vm.moveDown(card.index)
                }
                MenuIconBtn {
                    objectName: "timeOffTypeDelete_" + card.modelData.name
                    enabled: !card.modelData.system
                    opacity: enabled ? 1 : 0.35
                    iconName: "trash"
                    tone: Theme.error
                    tooltip: card.modelData.system ? Loc.tr3("Built-in type — cannot be deleted", "內建類型，無法刪除", "内建类型，无法删除")
                                                   : Loc.tr3("Delete", "刪除", "删除")
                    onTapped: screen.vm.remove(card.index)
                }
            }
        }
    }
}

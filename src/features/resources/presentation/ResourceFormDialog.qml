import QtQuick
import QtQuick.Layouts
import Glimmerpad

// Adds or edits a resource: its name, its type and how many bookings it takes at once. Save closes
// it with the form (a blank name is refused and the dialog stays); Cancel closes it with nothing.
KitDialog {
    id: dialog
    objectName: "resourceFormDialog"
    required property ResourcesScreenViewModel vm
    property bool editing: false
    property string initialName
    property string initialType: "room"
    property string initialCapacity: "1"
    property string chosenType: initialType
    panelWidth: Math.min(Ui.w(420), 420 * Ui.sr)
    title: editing ? Loc.tr3("Edit Resource", "編輯資源", "编辑资源") : Loc.tr3("Add Resource", "新增資源", "新增资源")

    FormFieldLabel {
        width: parent.width
        label: Loc.tr3("Name", "名稱", "名称")
        gap: 0
        GlassTextField {
            id: nameField
            objectName: "resourceFormName"
            Layout.fillWidth: true
            text: dialog.initialName
            hintText: Loc.tr3("Name", "名稱", "名称")
        }
    }
    FormFieldLabel {
        width: parent.width
        label: Loc.tr3("Type", "類型", "类型")
        gap: 0
        GlassDropdownMenu {
            objectName: "resourceFormType"
            Layout.fillWidth: true
            initialValue: dialog.initialType
            entries: [
                { "value": "room", "label": Loc.tr3("Room", "房間", "房间") },
                { "value": "chair", "label": Loc.tr3("Chair", "座位", "座位") },
                { "value": "equipment", "label": Loc.tr3("Equipment", "設備", "设备") }
            ]
            onChosen: (value) => dialog.chosenType = value
        }
    }
    FormFieldLabel {
        width: parent.width
        label: Loc.tr3("Capacity", "容量", "容量")
        gap: 0
        GlassTextField {
            id: capacityField
            objectName: "resourceFormCapacity"
            Layout.fillWidth: true
            text: dialog.initialCapacity
            hintText: "1"
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
        }
    }
    Text {
        width: parent.width
        wrapMode: Text.WordWrap
        text: Loc.tr3("Max concurrent bookings (e.g. 1 for a single room, 4 for chairs)",
                      "同時可預約的上限（例如單人房為 1，座位為 4）", "同时可预约的上限（例如单人房为 1，座位为 4）")
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
    DialogActionsRow {
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        secondaryName: "resourceFormCancel"
        primaryLabel: Loc.tr3("Save", "儲存", "保存")
        primaryName: "resourceFormSave"
        onSecondaryClicked: dialog.answer(undefined)
        onPrimaryClicked: {
            if (!dialog.vm.acceptName(nameField.text))
                return
            dialog.answer({ "name": nameField.text, "type": dialog.chosenType, "capacity": capacityField.text })
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The name of a new role: Save (or Enter) closes with the trimmed name, Cancel with nothing.
KitDialog {
    id: dialog
    objectName: "roleNameDialog"
    title: Loc.tr3("New role", "新角色", "新角色")
    panelWidth: Math.min(Ui.w(420), 420 * Ui.sr)
    property string errorText
    onOpened: field.input.forceActiveFocus()

    function submit() {
        const name = field.text.trim()
        if (name.length === 0) {
            dialog.errorText = Loc.tr3("Enter a role name.", "請輸入角色名稱。", "请输入角色名称。")
            return
        }
        dialog.answer(name)
    }

    FormFieldLabel {
        width: parent.width
        label: Loc.tr3("Role name", "角色名稱", "角色名称")
        gap: 0
        GlassTextField {
            id: field
            objectName: "roleNameField"
            Layout.fillWidth: true
            errorText: dialog.errorText
            onEdited: dialog.errorText = ""
            onAccepted: dialog.submit()
        }
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "roleNameCancel"
            text: Loc.tr3("Cancel", "取消", "取消")
            onClicked: dialog.answer(undefined)
        }
        KitButton {
            objectName: "roleNameSave"
            filled: true
            enabled: field.text.trim().length > 0
            text: Loc.tr3("Save", "儲存", "保存")
            onClicked: dialog.submit()
        }
    }
}

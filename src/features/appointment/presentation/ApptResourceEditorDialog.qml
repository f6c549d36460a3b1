pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// "Edit resources": the store's resources as chips; "Save" answers true, "Cancel" false, a tap
// outside nothing. The working selection lives in the view-model.
KitDialog {
    id: dialog
    objectName: "apptResourceEditorDialog"
    required property ApptResourcePickerViewModel vm
    title: Loc.tr3("Edit resources", "編輯資源", "编辑资源")
    panelWidth: Ui.w(360) + 2 * padding

    ResourcePickerSection {
        width: parent.width
        resources: dialog.vm.resources
        selectedIds: dialog.vm.selectedIds
        onToggled: resourceId => dialog.vm.toggle(resourceId)
    }
    Row {
        anchors.right: parent.right
        spacing: Ui.w(Theme.spaceSm)
        KitButton {
            objectName: "resourceEditorCancel"
            text: Loc.tr3("Cancel", "取消", "取消")
            onClicked: dialog.answer(false)
        }
        KitButton {
            objectName: "resourceEditorSave"
            filled: true
            text: Loc.tr3("Save", "儲存", "保存")
            onClicked: dialog.answer(true)
        }
    }
}

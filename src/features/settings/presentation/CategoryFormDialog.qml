import QtQuick
import QtQuick.Layouts
import Glimmerpad

// Adds or edits a menu category: its name, its second-language name when the menu has a second
// language, and its type. Save runs the screen's write and the dialog stays until it went through;
// Cancel closes it with nothing. A tap outside does not close it.
KitDialog {
    id: dialog
    objectName: "categoryFormDialog"
    required property CategoryFormViewModel vm
    dismissible: false
    panelWidth: Math.min(Ui.w(420), 420 * Ui.sr)
    title: vm.title
    Connections {
        target: dialog.vm
        function onFinished() { dialog.answer(true) }
    }
    onOpened: nameField.input.forceActiveFocus()

    FormFieldLabel {
        objectName: "categoryFormNameLabel"
        width: parent.width
        label: dialog.vm.nameLabel
        required: true
        gap: 0
        GlassTextField {
            id: nameField
            objectName: "categoryFormName"
            Layout.fillWidth: true
            errorText: dialog.vm.errorText
            text: dialog.vm.name
            onEdited: (value) => dialog.vm.name = value
        }
    }
    FormFieldLabel {
        objectName: "categoryFormNameAltLabel"
        width: parent.width
        visible: dialog.vm.showNameAlt
        label: dialog.vm.nameAltLabel
        gap: 0
        GlassTextField {
            objectName: "categoryFormNameAlt"
            Layout.fillWidth: true
            text: dialog.vm.nameAlt
            onEdited: (value) => dialog.vm.nameAlt = value
        }
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        OptionRow {
            objectName: "categoryFormService"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: Loc.tr3("Service", "服務", "服务")
            selected: dialog.vm.type === "service"
            onTapped: dialog.vm.type = "service"
        }
        OptionRow {
            objectName: "categoryFormProduct"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: Loc.tr3("Product", "商品", "商品")
            selected: dialog.vm.type === "product"
            onTapped: dialog.vm.type = "product"
        }
    }
    DialogActionsRow {
        secondaryLabel: "Cancel"
        secondaryName: "categoryFormCancel"
        primaryLabel: "Save"
        primaryName: "categoryFormSave"
        primaryEnabled: !dialog.vm.saving
        onSecondaryClicked: dialog.answer(undefined)
        onPrimaryClicked: dialog.vm.save()
    }
}

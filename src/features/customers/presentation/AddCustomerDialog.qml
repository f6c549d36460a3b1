import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// A new customer from the middle of other work: name, phone and notes. `vm.finished` gives the
// id of the new customer, or of an existing one with the same phone; a tap outside cancels.
KitDialog {
    id: dialog
    objectName: "addCustomerDialog"
    required property AddCustomerDialogModel vm
    title: Loc.tr3("New Customer", "新客戶", "新客户")
    panelWidth: Ui.w(560)
    topMargin: TextEditing.keyboardVisible ? Ui.h(8) : Ui.h(24)
    bottomMargin: TextEditing.keyboardVisible ? Ui.h(8) : Ui.h(24)
    onDismissed: vm.cancel()
    Connections {
        target: dialog.vm
        function onFinished(value) { dialog.answer(value) }
    }

    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceLg)
        DialogField {
            objectName: "addCustomerName"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: Loc.tr3("Name *", "姓名 *", "姓名 *")
            placeholderText: Loc.tr3("Full name", "全名", "全名")
            text: dialog.vm.name
            onEdited: t => dialog.vm.name = t
        }
        DialogField {
            id: phoneField
            objectName: "addCustomerPhone"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: Loc.tr3("Phone", "電話", "电话")
            placeholderText: Loc.tr3("Optional", "選填", "选填")
            inputMethodHints: Qt.ImhDialableCharactersOnly
            text: dialog.vm.phone
            onEdited: t => {
                dialog.vm.phone = t
                if (phoneField.text !== dialog.vm.phone) {
                    phoneField.text = dialog.vm.phone
                    phoneField.input.cursorPosition = phoneField.text.length
                }
            }
        }
    }
    DialogField {
        objectName: "addCustomerNotes"
        width: parent.width
        label: Loc.tr3("Notes", "備註", "备注")
        maximumLines: 2
        inputMethodHints: Qt.ImhMultiLine
        text: dialog.vm.notes
        onEdited: t => dialog.vm.notes = t
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "addCustomerCancel"
            border.width: 0
            text: Loc.tr3("Cancel", "取消", "取消")
            onClicked: dialog.vm.cancel()
        }
        KitButton {
            objectName: "addCustomerSave"
            filled: true
            enabled: !dialog.vm.saving
            text: dialog.vm.saving ? "" : Loc.tr3("Save", "儲存", "保存")
            onClicked: dialog.vm.save()
            BusyIndicator { anchors.centerIn: parent; visible: dialog.vm.saving; running: visible; width: Ui.r(24); height: width }
        }
    }
}

import QtQuick
import Glimmerpad

// A new customer: name, phone and e-mail. The saved customer opens beside the list, first in it.
CustomerDialogShell {
    id: dialog
    required property CustomersScreenViewModel vm
    objectName: "customerProfileDialog"
    title: Loc.tr3("New Customer", "新增客戶", "新增客户")
    onCloseRequested: vm.closeProfile()

    component Field: Column {
        id: field
        property string label
        property string hint
        property alias text: input.text
        property alias inputName: input.objectName
        property bool busy: false
        width: parent ? parent.width : 0
        spacing: Ui.h(6)
        Text {
            text: field.label
            color: Theme.text
            font.pixelSize: Ui.font(13); font.weight: Font.DemiBold; font.family: Theme.sansFamily
        }
        Rectangle {
            width: parent.width
            height: Ui.h(46)
            radius: Ui.r(8)
            color: Theme.inputFill
            border.width: 1
            border.color: Theme.controlOutline
            TextInput {
                id: input
                anchors { fill: parent; leftMargin: Ui.w(12); rightMargin: Ui.w(12) }
                verticalAlignment: TextInput.AlignVCenter
                enabled: !field.busy
                clip: true
                color: Theme.text
                font.pixelSize: Ui.font(14); font.family: Theme.sansFamily
                Text {
                    anchors.fill: parent
                    verticalAlignment: Text.AlignVCenter
                    visible: input.text.length === 0
                    text: field.hint
                    color: Theme.hintText
                    font: input.font
                }
            }
        }
    }

    Field { id: nameField; busy: dialog.vm.profileBusy; inputName: "profileName"; label: Loc.tr3("Name", "姓名", "姓名"); hint: Loc.tr3("Full name", "全名", "全名") }
    Field { id: phoneField; busy: dialog.vm.profileBusy; inputName: "profilePhone"; label: Loc.tr3("Phone", "電話", "电话"); hint: "(555) 010-0100" }
    Field { id: emailField; busy: dialog.vm.profileBusy; inputName: "profileEmail"; label: "Email"; hint: "name@example.com" }
    Text {
        objectName: "profileError"
        visible: dialog.vm.profileError.length > 0
        text: dialog.vm.profileError
        color: Theme.error
        font.pixelSize: Ui.font(12); font.family: Theme.sansFamily
    }
    actions: KitButton {
        objectName: "profileSave"
        filled: true
        enabled: !dialog.vm.profileBusy
        text: Loc.tr3("Save Customer", "儲存客戶", "保存客户")
        onClicked: dialog.vm.saveNewCustomer(nameField.text, phoneField.text, emailField.text)
    }
}

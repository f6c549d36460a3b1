pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Fills in the name of a placeholder guest: the name is required, phone and e-mail are optional.
KitDialog {
    id: dialog
    required property ApptGuestNameViewModel vm
    title: dialog.vm.title
    panelWidth: Ui.w(440)
    onDismissed: dialog.vm.back()
    onOpened: nameField.input.forceActiveFocus()
    Connections {
        target: dialog.vm
        function onFinished(value) { dialog.answer(value) }
    }

    DialogField {
        id: nameField
        objectName: "guestName"
        width: parent.width
        label: dialog.vm.nameLabel
        onEdited: (text) => dialog.vm.name = text
    }
    DialogField {
        objectName: "guestPhone"
        width: parent.width
        label: dialog.vm.phoneLabel
        placeholderText: dialog.vm.optional
        inputMethodHints: Qt.ImhDialableCharactersOnly
        onEdited: (text) => dialog.vm.phone = text
    }
    DialogField {
        objectName: "guestEmail"
        width: parent.width
        label: dialog.vm.emailLabel
        placeholderText: dialog.vm.optional
        inputMethodHints: Qt.ImhEmailCharactersOnly
        onEdited: (text) => dialog.vm.email = text
    }
    Row {
        anchors.right: parent.right
        spacing: Ui.w(12)
        KitButton {
            objectName: "guestNameCancel"
            text: dialog.vm.cancelLabel
            onClicked: dialog.vm.back()
        }
        KitButton {
            objectName: "guestNameSave"
            text: dialog.vm.saveLabel
            filled: true
            enabled: dialog.vm.canSave
            onClicked: dialog.vm.save()
        }
    }
}

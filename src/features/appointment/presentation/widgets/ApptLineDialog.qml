pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The detail sheet's line dialog and its add-guest dialog: per line a service drop-down (three
// fifths) and the technician field (two fifths); the add-guest dialog adds the guest's customer
// and up to three lines. Save waits for every line's service and technician.
KitDialog {
    id: dialog
    objectName: dialog.vm.guestMode ? "apptAddGuestDialog" : "apptLineDialog"
    required property ApptLineDialogViewModel vm
    readonly property var texts: dialog.vm.texts
    readonly property var customer: dialog.vm.customer
    title: dialog.vm.title
    panelWidth: Ui.w(dialog.vm.guestMode ? 620 : 560)
    onDismissed: dialog.vm.cancel()
    Connections {
        target: dialog.vm
        function onFinished(value) { dialog.answer(value) }
    }

    Rectangle {
        objectName: dialog.customer.chosen ? "guestCustomerCard" : "guestCustomerPlaceholder"
        visible: dialog.vm.guestMode
        width: parent.width
        height: Ui.h(64)
        radius: Ui.r(Theme.radiusLg)
        color: Theme.inputFill
        border.width: 1
        border.color: Theme.controlOutline
        AppIcon {
            id: personIcon
            anchors { left: parent.left; leftMargin: Ui.w(14); verticalCenter: parent.verticalCenter }
            name: "people"
            size: Ui.r(20)
            color: Theme.mutedText
        }
        Column {
            anchors { left: personIcon.right; leftMargin: Ui.w(10); right: customerAction.left; rightMargin: Ui.w(8)
                      verticalCenter: parent.verticalCenter }
            Text {
                objectName: dialog.customer.chosen ? "guestCustomerName" : "guestPlaceholderHeading"
                width: parent.width
                text: dialog.customer.chosen ? dialog.customer.name : dialog.customer.heading
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.primaryText
                font: Theme.font("bodyStrong", Ui.sx)
            }
            Text {
                visible: dialog.customer.chosen && text.length > 0
                text: dialog.customer.phone
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font: Theme.font("caption", Ui.sx)
            }
        }
        Text {
            id: customerAction
            objectName: dialog.customer.chosen ? "guestRemoveCustomer" : "guestPickCustomer"
            anchors { right: parent.right; rightMargin: Ui.w(14); verticalCenter: parent.verticalCenter }
            text: dialog.customer.chosen ? dialog.texts.removeCustomer : dialog.texts.chooseCustomer
            textFormat: Text.PlainText
            color: Theme.accent
            font: Theme.font("labelStrong", Ui.sx)
            MouseArea {
                anchors.fill: parent
                anchors.margins: -Ui.w(8)
                onClicked: dialog.customer.chosen ? dialog.vm.clearCustomer() : dialog.vm.pickCustomer()
            }
        }
    }

    Repeater {
        model: dialog.vm.rowCount
        delegate: Item {
            id: lineRow
            required property int index
            readonly property var row: dialog.vm.rows[lineRow.index] || ({})
            readonly property string suffix: dialog.vm.guestMode ? "-" + lineRow.index : ""
            width: parent ? parent.width : 0
            height: Ui.h(48)
            readonly property real trailing: lineRow.row.removable ? Ui.w(44) : 0
            readonly property real share: width - trailing - Ui.w(8)
            GlassDropdownMenu {
                objectName: (dialog.vm.guestMode ? "guestService" : "lineService") + lineRow.suffix
                x: 0
                width: lineRow.share * 3 / 5
                entries: dialog.vm.serviceEntries
                initialValue: lineRow.row.serviceId
                hintText: dialog.texts.serviceHint
                onChosen: (value) => dialog.vm.chooseService(lineRow.index, value)
            }
            StaffPickerField {
                objectName: (dialog.vm.guestMode ? "guestStaff" : "lineStaff") + lineRow.suffix
                x: lineRow.share * 3 / 5 + Ui.w(8)
                width: lineRow.share * 2 / 5
                name: lineRow.row.staffName || ""
                placeholder: lineRow.row.staffHint || ""
                opacity: lineRow.row.staffEnabled ? 1 : 0.5
                onTapped: if (lineRow.row.staffEnabled) dialog.vm.pickStaff(lineRow.index)
            }
            IconActionButton {
                objectName: "guestRemoveService-" + lineRow.index
                visible: lineRow.row.removable === true
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                iconName: "close"
                onTapped: dialog.vm.removeRow(lineRow.index)
            }
        }
    }

    Column {
        visible: dialog.vm.guestMode
        width: parent.width
        spacing: Ui.h(6)
        KitButton {
            objectName: "guestAddService"
            text: dialog.texts.addService
            enabled: dialog.vm.canAddRow
            onClicked: dialog.vm.addRow()
        }
        Text {
            objectName: "guestServicesPerGuestLimit"
            visible: text.length > 0
            width: parent.width
            text: dialog.vm.limitText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.secondaryText
            font: Theme.font("caption", Ui.sx)
        }
    }

    Row {
        anchors.right: parent.right
        spacing: Ui.w(12)
        KitButton {
            objectName: "lineCancel"
            text: dialog.texts.cancel
            onClicked: dialog.vm.cancel()
        }
        KitButton {
            objectName: "lineSave"
            text: dialog.texts.save
            filled: true
            enabled: dialog.vm.canSave
            onClicked: dialog.vm.save()
        }
    }
}

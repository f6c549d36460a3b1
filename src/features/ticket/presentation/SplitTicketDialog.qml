pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// One guest (or every guest) of a group booking moved onto a ticket of their own.
KitDialog {
    id: dialog
    objectName: "splitTicketDialog"
    required property SplitDialogViewModel vm
    readonly property var t: dialog.vm.texts

    title: dialog.t.title
    dismissible: !dialog.vm.busy
    panelWidth: Math.min(Ui.w(520), parent ? parent.width - Ui.w(80) : Ui.w(520))

    Connections {
        target: dialog.vm
        function onClosed() { dialog.answer(true) }
    }
    onDismissed: dialog.vm.cancel()

    Repeater {
        model: dialog.vm.guests
        delegate: Rectangle {
            id: guestRow
            required property var modelData
            objectName: "splitGuest_" + modelData.guestIndex
            width: parent ? parent.width : 0
            height: Ui.h(48)
            radius: Ui.r(8)
            color: Theme.clear
            border.width: modelData.selected ? 2 : 1
            border.color: modelData.selected ? Theme.accent : Theme.controlOutline
            Rectangle {
                id: radio
                anchors.left: parent.left
                anchors.leftMargin: Ui.w(12)
                anchors.verticalCenter: parent.verticalCenter
                width: Ui.r(18)
                height: Ui.r(18)
                radius: width / 2
                color: Theme.clear
                border.width: 2
                border.color: guestRow.modelData.selected ? Theme.accent : Theme.controlOutline
                Rectangle {
                    anchors.centerIn: parent
                    visible: guestRow.modelData.selected
                    width: parent.width / 2
                    height: width
                    radius: width / 2
                    color: Theme.accent
                }
            }
            Text {
                anchors.left: radio.right
                anchors.leftMargin: Ui.w(12)
                anchors.verticalCenter: parent.verticalCenter
                text: guestRow.modelData.label
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("bodyLarge", Ui.sx)
            }
            MouseArea {
                anchors.fill: parent
                enabled: !dialog.vm.busy
                onClicked: dialog.vm.select(guestRow.modelData.guestIndex)
            }
        }
    }
    DialogField {
        objectName: "splitGuestName"
        visible: dialog.vm.offerName
        width: parent.width
        label: ""
        placeholderText: dialog.t.name
        enabled: !dialog.vm.busy
        onEdited: value => dialog.vm.nameText = value
    }
    Row {
        anchors.right: parent.right
        spacing: Ui.w(8)
        KitButton {
            objectName: "splitCancel"
            text: dialog.t.cancel
            enabled: !dialog.vm.busy
            onClicked: dialog.vm.cancel()
        }
        KitButton {
            objectName: "splitAll"
            visible: dialog.vm.showSplitAll
            text: dialog.vm.splittingAll ? "…" : dialog.t.splitAll
            enabled: !dialog.vm.busy
            onClicked: dialog.vm.confirmAll()
        }
        KitButton {
            objectName: "splitConfirm"
            text: dialog.vm.busy && !dialog.vm.splittingAll ? "…" : dialog.t.split
            filled: true
            enabled: dialog.vm.canSplit
            onClicked: dialog.vm.confirm()
        }
    }
}

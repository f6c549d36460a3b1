pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// Chooses the customer a ticket is put on. A tap outside does not close it: Cancel does.
KitDialog {
    id: dialog
    required property TicketCustomerPickerViewModel vm
    // The dialog's words (a map of texts; its keys are read as they are).
    readonly property var texts: dialog.vm.texts
    objectName: "ticketCustomerPicker"
    title: dialog.texts.title
    dismissible: false
    panelWidth: Ui.w(520)

    Connections {
        target: dialog.vm
        function onFinished(customerId) { dialog.answer(customerId) }
    }
    onOpened: queryField.forceActiveFocus()

    Rectangle {
        width: parent.width; height: Ui.h(44); radius: Ui.r(10)
        color: Theme.inputFill
        border.width: 1; border.color: Theme.controlOutline
        AppIcon { id: searchIcon; x: Ui.w(12); anchors.verticalCenter: parent.verticalCenter; name: "search"; color: Theme.mutedText; size: Ui.r(18) }
        TextInput {
            id: queryField
            objectName: "ticketCustomerPickerQuery"
            anchors { left: searchIcon.right; leftMargin: Ui.w(8); right: parent.right; rightMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
            color: Theme.text
            font: Theme.font("bodyCompact", Ui.sx)
            onTextChanged: dialog.vm.query = text
            Text { anchors.fill: parent; visible: queryField.text.length === 0; text: dialog.texts.hint; color: Theme.hintText; font: queryField.font }
        }
    }

    Item {
        id: resultsArea
        width: parent.width; height: Ui.h(300)
        BusyIndicator { anchors.centerIn: parent; running: dialog.vm.state === "loading"; visible: running }
        // The matches, then the row that adds the typed text: right below the last match, or at the
        // foot of the area once the matches fill it.
        Column {
            visible: dialog.vm.state === "ready"
            width: parent.width
            ListView {
                id: results
                objectName: "ticketCustomerPickerResults"
                readonly property real rowHeight: Ui.h(54)
                width: parent.width
                height: Math.min(dialog.vm.rows.length * rowHeight, resultsArea.height - (addRow.visible ? addRow.height : 0))
                clip: true
                model: dialog.vm.rows
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    objectName: "ticketCustomerPickerRow-" + row.modelData.id
                    width: results.width; height: results.rowHeight
                    color: Theme.clear
                    Column {
                        x: Ui.w(8); anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - Ui.w(16)
                        spacing: Ui.h(2)
                        Text { width: parent.width; elide: Text.ElideRight; text: row.modelData.name; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("rowAction", Ui.sx) }
                        Text { visible: text.length > 0; text: row.modelData.phone; textFormat: Text.PlainText; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                    }
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
                    MouseArea { anchors.fill: parent; onClicked: dialog.vm.choose(row.modelData.id) }
                }
            }
            Rectangle {
                id: addRow
                objectName: "ticketCustomerPickerAdd"
                visible: dialog.vm.addText.length > 0
                width: parent.width; height: Ui.h(48)
                color: Theme.clear
                Row {
                    x: Ui.w(8); anchors.verticalCenter: parent.verticalCenter
                    spacing: Ui.w(8)
                    AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "plus"; color: Theme.accentText; size: Ui.r(18) }
                    Text { anchors.verticalCenter: parent.verticalCenter; width: addRow.width - Ui.w(50); elide: Text.ElideRight; text: dialog.vm.addText; textFormat: Text.PlainText; color: Theme.accentText; font: Theme.font("rowAction", Ui.sx) }
                }
                MouseArea { anchors.fill: parent; onClicked: dialog.vm.addNew() }
            }
        }
    }

    KitButton {
        objectName: "ticketCustomerPickerCancel"
        anchors.right: parent.right
        text: dialog.texts.cancel
        onClicked: dialog.vm.cancel()
    }
}

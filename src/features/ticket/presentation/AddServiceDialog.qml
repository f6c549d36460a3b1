pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The catalogue picker of an open ticket: every tap on a row's add button is one line, written at once.
KitDialog {
    id: dialog
    required property AddServiceDialogViewModel vm
    // The dialog's words (a map of texts; its keys are read as they are).
    readonly property var texts: dialog.vm.texts
    objectName: "addServiceDialog"
    panelWidth: Ui.w(640)
    onDismissed: vm.close()

    Connections {
        target: dialog.vm
        function onCloseRequested() { dialog.answer(true) }
    }

    Item {
        width: parent.width; height: Ui.h(36)
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.texts.title
            color: Theme.text
            font: Theme.font("dialogTitle", Ui.sx)
        }
        Rectangle {
            objectName: "addServiceClose"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            width: Ui.w(34); height: width; radius: width / 2
            color: Theme.raisedFill
            Text { anchors.centerIn: parent; text: "✕"; color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx) }
            MouseArea { anchors.fill: parent; onClicked: dialog.vm.close() }
        }
    }
    Rectangle { width: parent.width; height: 1; color: Theme.divider }

    Text {
        visible: dialog.vm.state === "failed"
        objectName: "addServiceFailed"
        width: parent.width
        wrapMode: Text.Wrap
        text: dialog.texts.failed
        color: Theme.error
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Text {
        visible: dialog.vm.state === "loading"
        text: "…"
        color: Theme.mutedText
        font: Theme.font("heading", Ui.sx)
    }

    Column {
        visible: dialog.vm.state === "ready" && dialog.vm.owners.length > 0
        width: parent.width
        spacing: Ui.h(6)
        Text { text: dialog.texts.ownerCaption; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
        Flow {
            width: parent.width
            spacing: Ui.w(8)
            Repeater {
                model: dialog.vm.owners
                BrandTintTabChip {
                    id: owner
                    required property var modelData
                    objectName: "lineOwner-" + owner.modelData.index
                    label: owner.modelData.label
                    selected: owner.modelData.selected
                    onTapped: dialog.vm.selectOwner(owner.modelData.index)
                }
            }
        }
    }

    ListView {
        objectName: "addServiceCategories"
        visible: dialog.vm.state === "ready"
        width: parent.width; height: Ui.h(40)
        orientation: ListView.Horizontal
        spacing: Ui.w(8)
        clip: true
        model: dialog.vm.categories
        delegate: BrandTintTabChip {
            id: category
            required property var modelData
            objectName: "addServiceCategory-" + category.modelData.key
            label: category.modelData.label
            selected: category.modelData.selected
            onTapped: dialog.vm.selectCategory(category.modelData.key)
        }
    }

    Rectangle {
        visible: dialog.vm.state === "ready"
        width: parent.width; height: Ui.h(40); radius: Ui.r(10)
        color: Theme.inputFill
        border.width: 1; border.color: Theme.controlOutline
        TextInput {
            id: search
            objectName: "addServiceSearch"
            anchors { fill: parent; leftMargin: Ui.w(12); rightMargin: Ui.w(12) }
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            color: Theme.text
            font: Theme.font("bodyCompact", Ui.sx)
            onTextEdited: dialog.vm.setQuery(text)
            Text { anchors.fill: parent; verticalAlignment: Text.AlignVCenter; visible: search.text.length === 0; text: dialog.texts.search; color: Theme.hintText; font: search.font }
        }
    }

    Text {
        visible: dialog.vm.state === "ready" && dialog.vm.rows.length === 0
        objectName: "addServiceEmpty"
        text: dialog.texts.empty
        color: Theme.mutedText
        font: Theme.font("bodyCompact", Ui.sx)
    }
    ListView {
        objectName: "addServiceList"
        visible: dialog.vm.state === "ready" && dialog.vm.rows.length > 0
        width: parent.width; height: Ui.h(360)
        clip: true
        model: dialog.vm.rows
        delegate: Item {
            id: row
            required property var modelData
            objectName: "addServiceRow-" + row.modelData.id
            width: ListView.view.width; height: Ui.h(56)
            Column {
                anchors { left: parent.left; leftMargin: Ui.w(4); right: addButton.left; rightMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
                spacing: Ui.h(2)
                Text { width: parent.width; text: row.modelData.name; textFormat: Text.PlainText; elide: Text.ElideRight; color: Theme.text; font: Theme.font("rowAction", Ui.sx) }
                Text {
                    text: (row.modelData.minutes.length > 0 ? row.modelData.minutes + "  ·  " : "") + row.modelData.priceText
                    color: Theme.mutedText
                    font: Theme.font("caption", Ui.sx)
                }
            }
            Rectangle {
                id: addButton
                objectName: "addServiceAdd-" + row.modelData.id
                anchors { right: parent.right; rightMargin: Ui.w(4); verticalCenter: parent.verticalCenter }
                width: Ui.w(48); height: Ui.h(36); radius: Ui.r(10)
                color: row.modelData.count > 0 ? Theme.success : Theme.accent
                Text {
                    anchors.centerIn: parent
                    text: row.modelData.busy ? "…" : row.modelData.buttonText
                    color: Theme.onPrimary
                    font: Theme.font("toastTitle", Ui.sx)
                }
                MouseArea { anchors.fill: parent; onClicked: dialog.vm.add(row.modelData.id) }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
        }
    }
}

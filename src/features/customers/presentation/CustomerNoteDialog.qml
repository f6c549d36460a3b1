pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Adds a note to the customer or edits one: its text, its type and whether it is pinned.
CustomerDialogShell {
    id: dialog
    required property CustomerNoteDialogViewModel vm
    objectName: "customerNoteDialog"
    title: vm.editing ? Loc.tr3("Edit Customer Note", "編輯客戶備註", "编辑客户备注")
                      : Loc.tr3("Add Customer Note", "新增客戶備註", "新增客户备注")
    onCloseRequested: vm.close()
    onOpened: edit.forceActiveFocus()
    Connections {
        target: dialog.vm
        function onClosed() { dialog.answer(undefined) }
    }

    Text {
        text: Loc.tr3("Note", "備註", "备注")
        color: Theme.text
        font: Theme.font("bodyStrong", Ui.sx)
    }
    Rectangle {
        width: parent.width
        height: Ui.h(120)
        radius: Ui.r(Theme.radiusSm)
        color: Theme.inputFill
        border.width: 1
        border.color: dialog.vm.overLimit ? Theme.error : Theme.controlOutline
        TextEdit {
            id: edit
            objectName: "customerNoteField"
            anchors { fill: parent; margins: Ui.r(Theme.spaceLg) }
            text: dialog.vm.text
            enabled: !dialog.vm.busy
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            color: Theme.text
            font: Theme.font("bodyCompact", Ui.sx)
            onTextChanged: if (text !== dialog.vm.text) dialog.vm.setText(text)
            Text {
                visible: edit.text.length === 0
                text: Loc.tr3("Write a note about this customer...", "寫下關於這位客戶的備註...", "写下关于这位客户的备注...")
                color: Theme.hintText
                font: edit.font
            }
        }
    }
    Text {
        objectName: "customerNoteCounter"
        width: parent.width
        horizontalAlignment: Text.AlignRight
        text: dialog.vm.counter
        color: dialog.vm.overLimit ? Theme.error : Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
    Text {
        text: Loc.tr3("Note Type (Optional)", "備註類型（選填）", "备注类型（选填）")
        color: Theme.text
        font: Theme.font("bodyStrong", Ui.sx)
    }
    Row {
        spacing: Ui.w(Theme.spaceSm)
        Repeater {
            model: [
                { type: "general", label: Loc.tr3("General", "一般", "一般") },
                { type: "allergy", label: Loc.tr3("Allergy", "過敏", "过敏") },
                { type: "blacklist", label: Loc.tr3("Blacklist", "黑名單", "黑名单") },
                { type: "preference", label: Loc.tr3("Preference", "偏好", "偏好") }
            ]
            Rectangle {
                id: noteType
                required property var modelData
                objectName: "customerNoteType-" + noteType.modelData.type
                readonly property bool selected: dialog.vm.type === noteType.modelData.type
                width: chipText.implicitWidth + Ui.w(28)
                height: Ui.h(36)
                radius: height / 2
                color: selected ? Theme.softAccentFill : Theme.cardSurface
                border.width: selected ? 2 : 1
                border.color: selected ? Theme.accent : Theme.controlOutline
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: noteType.modelData.label
                    color: parent.selected ? Theme.accent : Theme.text
                    font: Theme.font("bodyMedium", Ui.sx)
                }
                MouseArea { anchors.fill: parent; enabled: !dialog.vm.busy; onClicked: dialog.vm.setType(noteType.modelData.type) }
            }
        }
    }
    Text {
        width: parent.width
        wrapMode: Text.Wrap
        text: Loc.tr3("Allergy and Blacklist notes, and pinned notes, raise an alert whenever this customer is picked.",
                      "「過敏」「黑名單」類型與已釘選的備註，會在選到這位客戶時主動提醒。",
                      "「过敏」「黑名单」类型与已钉选的备注，会在选到这位客户时主动提醒。")
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
    Item {
        width: parent.width
        height: Ui.h(52)
        Column {
            anchors.verticalCenter: parent.verticalCenter
            Text {
                text: Loc.tr3("Pin to Profile Overview", "置頂到客戶總覽", "置顶到客户总览")
                color: Theme.text
                font: Theme.font("rowAction", Ui.sx)
            }
            Text {
                text: Loc.tr3("Pin this note to the top of the customer profile", "將此備註置頂在客戶資料最上方", "将此备注置顶在客户资料最上方")
                color: Theme.mutedText
                font: Theme.font("caption", Ui.sx)
            }
        }
        Rectangle {
            objectName: "customerNotePin"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            width: Ui.w(48); height: Ui.h(28)
            radius: height / 2
            color: dialog.vm.pinned ? Theme.switchTrackOn : Theme.raisedFill
            Rectangle {
                width: parent.height - Ui.r(6); height: width; radius: width / 2
                anchors.verticalCenter: parent.verticalCenter
                x: dialog.vm.pinned ? parent.width - width - Ui.r(3) : Ui.r(3)
                color: Theme.cardSurface
            }
            MouseArea { anchors.fill: parent; enabled: !dialog.vm.busy; onClicked: dialog.vm.togglePin() }
        }
    }
    leading: Text {
        objectName: "customerNoteDelete"
        visible: dialog.vm.editing
        text: Loc.tr3("Delete note", "刪除備註", "删除备注")
        color: Theme.error
        opacity: dialog.vm.busy ? 0.5 : 1
        font: Theme.font("rowAction", Ui.sx)
        MouseArea { anchors.fill: parent; anchors.margins: -Ui.r(10); enabled: !dialog.vm.busy; onClicked: dialog.vm.askDelete() }
    }
    actions: KitButton {
        objectName: "customerNoteSave"
        filled: true
        enabled: dialog.vm.canSave
        text: Loc.tr3("Save Note", "儲存備註", "保存备注")
        onClicked: dialog.vm.save()
    }
}

import QtQuick
import Glimmerpad

// "Notes": the ticket's note, saved through the checkout dialog.
CheckoutSheetFrame {
    id: sheet
    objectName: "checkoutNoteSheet"
    required property CheckoutSheetsViewModel vm
    title: Loc.tr3("Notes", "備註", "备注")
    closeName: "noteSheetClose"
    heightShare: 0.5
    onCloseRequested: vm.closeNote()

    DialogField {
        id: note
        objectName: "noteSheetField"
        width: parent.width
        maximumLines: 4
        placeholderText: Loc.tr3("Add a note for this ticket...", "新增備註…", "新增备注…")
        text: sheet.vm.noteText
        onEdited: (text) => sheet.vm.setNoteText(text)
        Component.onCompleted: note.input.forceActiveFocus()
    }
    Text {
        objectName: "noteSheetError"
        visible: sheet.vm.noteError.length > 0
        width: parent.width
        wrapMode: Text.Wrap
        text: sheet.vm.noteError
        textFormat: Text.PlainText
        color: Theme.danger
        font: Theme.font("bodyCompact", Ui.sx)
    }
    DialogActionsRow {
        width: parent.width
        secondaryName: "noteSheetCancel"
        primaryName: "noteSheetSave"
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        primaryLabel: Loc.tr3("Save", "儲存", "保存")
        primaryEnabled: !sheet.vm.savingNote
        onSecondaryClicked: sheet.vm.closeNote()
        onPrimaryClicked: sheet.vm.saveNote()
    }
}

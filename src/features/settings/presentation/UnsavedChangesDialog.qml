pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The question before a settings form with changes is left: "save" stores them and leaves once
// they are stored, "discard" leaves without them, "stay" (also a tap outside or Escape) keeps the
// form as it is.
KitDialog {
    id: dialog
    objectName: "unsavedChangesDialog"
    title: Loc.tr3("Unsaved changes", "有尚未儲存的變更", "有尚未保存的更改")
    panelWidth: Math.min(Ui.w(460), 460 * Ui.sr)

    Text {
        objectName: "unsavedChangesMessage"
        width: parent.width
        text: Loc.tr3("This page has changes that are not saved yet. Save them before you leave, or discard them.",
                      "此頁有尚未儲存的變更。離開前要先儲存，還是捨棄這些變更？",
                      "此页有尚未保存的更改。离开前要先保存，还是放弃这些更改？")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        KitButton {
            objectName: "unsavedChangesStay"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: Loc.tr3("Stay", "留在此頁", "留在此页")
            onClicked: dialog.answer("stay")
        }
        KitButton {
            objectName: "unsavedChangesDiscard"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: Loc.tr3("Discard", "捨棄", "放弃")
            filled: true
            danger: true
            onClicked: dialog.answer("discard")
        }
        KitButton {
            objectName: "unsavedChangesSave"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: Loc.tr3("Save", "儲存", "保存")
            filled: true
            onClicked: dialog.answer("save")
        }
    }
}

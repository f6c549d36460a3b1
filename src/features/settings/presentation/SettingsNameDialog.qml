import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One name for a settings list (a payment method, a cancel or void reason): Save (or Enter) closes
// with the trimmed name, enabled only while it is not blank; Cancel closes with nothing.
KitDialog {
    id: dialog
    objectName: "settingsNameDialog"
    property string hint
    property int maxLength: 0        // 0: no limit of the field's own
    property bool capitalWords: false
    property string initialText
    panelWidth: Math.min(Ui.w(440), 440 * Ui.sr)
    onOpened: {
        field.text = dialog.initialText
        field.input.forceActiveFocus()
    }

    function submit() {
        const name = field.text.trim()
        if (name.length > 0)
            dialog.answer(name)
    }

    GlassTextField {
        id: field
        objectName: "settingsNameField"
        width: parent.width
        hintText: dialog.hint
        inputMethodHints: dialog.capitalWords ? Qt.ImhPreferUppercase : Qt.ImhNone
        Component.onCompleted: if (dialog.maxLength > 0) field.input.maximumLength = dialog.maxLength
        onAccepted: dialog.submit()
    }
    DialogActionsRow {
        width: parent.width
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        secondaryName: "settingsNameCancel"
        primaryLabel: Loc.tr3("Save", "儲存", "保存")
        primaryName: "settingsNameSave"
        primaryEnabled: field.text.trim().length > 0
        onSecondaryClicked: dialog.answer(undefined)
        onPrimaryClicked: dialog.submit()
    }
}

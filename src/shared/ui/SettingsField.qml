import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A labelled text field of a settings page: the label, the glass field (its placeholder, error
// text, suffix text and suffix control) and, only while there is no error, the help text. The text
// belongs to the owner, who listens to `edited`. A numeric keyboard ("number", "decimal",
// "signedNumber", "signedDecimal"; looked at once, when the field is made) selects the whole text
// on every focus, so typing replaces the value. `validate()` runs the validator (text to an error
// text, or empty) and shows its answer.
ColumnLayout {
    id: field
    property string label
    property alias text: glass.text
    property string placeholder
    property string helpText
    property string errorText
    property string suffixText
    property Item suffixItem: null
    property string keyboard: "text"
    property var validator: null
    property string validationError
    readonly property alias input: glass.input
    readonly property bool numeric: keyboard !== "text"
    signal edited(string text)

    Layout.fillWidth: true
    // A width of its own, not its texts': fields side by side share a row without looping.
    Layout.preferredWidth: Ui.w(200)
    spacing: Ui.h(Theme.space2xs)

    function validate() {
        const check = validator
        validationError = check ? (check(glass.text) || "") : ""
        return validationError.length === 0
    }

    Text {
        objectName: "settingsFieldLabel"
        Layout.fillWidth: true
        text: field.label
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("labelStrong", Ui.sx)
    }
    GlassTextField {
        id: glass
        objectName: "settingsFieldInput"
        Layout.fillWidth: true
        hintText: field.placeholder
        suffixText: field.suffixText
        suffixItem: field.suffixItem
        errorText: field.errorText.length > 0 ? field.errorText : field.validationError
        readOnly: !field.enabled
        selectAllOnFocus: field.numeric
        inputMethodHints: field.keyboard === "number" ? Qt.ImhDigitsOnly
                          : field.keyboard === "text" ? Qt.ImhNone : Qt.ImhFormattedNumbersOnly
        onEdited: t => { field.validationError = ""; field.edited(t) }
    }
    Text {
        objectName: "settingsFieldHelp"
        Layout.fillWidth: true
        visible: !glass.hasError && field.helpText.length > 0
        text: field.helpText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
}

import QtQuick
import Glimmerpad

// One labelled text field of the wizard's forms. `edit` takes the typed text and answers what the
// field keeps (a phone number formatted, say); the field then shows that.
Column {
    id: block
    property string label
    property string fieldKey
    property string hint
    property string keyboard: "text"
    property string errorText
    property string initialText
    property var edit: null
    signal blurred()

    spacing: Ui.h(8)

    KitText {
        width: block.width
        text: block.label
        textStyle: "firstRunStep"
        color: Theme.firstRunTitle
    }
    OnboardingTextField {
        id: field
        width: block.width
        fieldKey: block.fieldKey
        hint: block.hint
        keyboard: block.keyboard
        errorText: block.errorText
        Component.onCompleted: text = block.initialText
        onEdited: typed => {
            if (!block.edit)
                return
            const kept = block.edit(typed)
            if (kept !== typed)
                field.text = kept
        }
        onFocusChange: hasFocus => { if (!hasFocus) block.blurred() }
    }
}

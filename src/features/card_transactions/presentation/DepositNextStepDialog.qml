import QtQuick
import Glimmerpad

// What to do next once a damaged deposit refund record was discarded: its title, the text and one
// button that closes it.
KitDialog {
    id: dialog
    objectName: "depositNextStepDialog"
    property string text
    property string buttonLabel
    dismissible: false

    Column {
        width: parent.width
        spacing: Ui.h(Theme.spaceLg)
        KitText {
            objectName: "depositNextStepText"
            textStyle: "bodyLarge"
            width: parent.width
            text: dialog.text
            wrapMode: Text.Wrap
        }
        KitButton {
            objectName: "depositNextStepClose"
            width: parent.width
            filled: true
            text: dialog.buttonLabel
            onClicked: dialog.answer(true)
        }
    }
}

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
        Text {
            objectName: "depositNextStepText"
            width: parent.width
            text: dialog.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font: Theme.font("bodyLarge", Ui.sx)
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

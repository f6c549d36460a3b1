pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A payout message with its buttons, in order; each answers its own value. Only the buttons close
// it unless it is dismissible (then a tap outside answers nothing).
KitDialog {
    id: dialog
    objectName: "payoutMessageDialog"
    property string message
    // [{ key, label, value, filled, danger }]
    property var buttons: []

    panelWidth: Math.min(Ui.w(520), parent ? parent.width - Ui.w(80) : Ui.w(520))

    Text {
        objectName: "payoutMessageText"
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: dialog.message
        color: Theme.text
        font: Theme.font("bodyMedium", Ui.sx)
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(8)
        Item { Layout.fillWidth: true }
        Repeater {
            model: dialog.buttons
            delegate: KitButton {
                required property var modelData
                objectName: modelData.key
                text: modelData.label
                filled: !!modelData.filled
                danger: !!modelData.danger
                onClicked: dialog.answer(modelData.value)
            }
        }
    }
}

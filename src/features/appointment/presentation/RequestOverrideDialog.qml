import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A conflict question: the title, the message, "Cancel" and the confirm choice; a dismissal is no.
KitDialog {
    id: dialog
    objectName: "requestOverrideDialog"
    // heading, message and confirmLabel, in the language of the moment.
    required property var words
    title: dialog.words.heading
    panelWidth: Math.min(Ui.w(440), 440 * Ui.sr)

    Text {
        objectName: "requestOverrideMessage"
        width: parent.width
        text: dialog.words.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.secondaryText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(10)
        Item { Layout.fillWidth: true }
        RequestDecisionButton {
            objectName: "requestOverrideCancel"
            Layout.preferredWidth: Ui.w(120)
            border.width: 0
            label: Loc.tr3("Cancel", "取消", "取消")
            onTapped: dialog.answer(false)
        }
        RequestDecisionButton {
            objectName: "requestOverrideConfirm"
            Layout.preferredWidth: Ui.w(160)
            filled: true
            label: dialog.words.confirmLabel
            onTapped: dialog.answer(true)
        }
    }
}

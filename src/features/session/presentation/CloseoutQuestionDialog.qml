pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// One question of the close-out: a warning with its lines, the print question or a print failure.
// Answers the value of the button pressed; a tap outside answers nothing.
KitDialog {
    id: dialog
    objectName: dialogName
    property string dialogName: "closeoutQuestion"
    property string heading
    property string message
    // [{ text, strong }]
    property var lines: []
    property string primaryLabel
    property string primaryValue
    // Empty: one button only.
    property string secondaryLabel
    property string secondaryValue
    title: heading
    panelWidth: Ui.w(500)

    Text {
        // Tests and tours find the question by its name.
        objectName: dialog.dialogName
        width: parent.width
        text: dialog.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Flickable {
        width: parent.width
        visible: dialog.lines.length > 0
        height: Math.min(contentHeight, Ui.h(220))
        contentHeight: linesColumn.implicitHeight
        clip: true
        Column {
            id: linesColumn
            width: parent.width
            spacing: Ui.h(4)
            Repeater {
                model: dialog.lines
                Text {
                    id: questionLine
                    required property var modelData
                    objectName: "closeoutQuestionLine"
                    width: linesColumn.width
                    text: questionLine.modelData.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: questionLine.modelData.strong ? Theme.danger : Theme.mutedText
                    font: Theme.font(questionLine.modelData.strong ? "bodyCompactBold" : "titleSmall", Ui.sx)
                }
            }
        }
    }
    Item {
        width: parent.width
        height: single.implicitHeight
        visible: dialog.secondaryLabel.length === 0
        KitButton {
            id: single
            objectName: "closeoutQuestionPrimary"
            anchors.right: parent.right
            filled: true
            text: dialog.primaryLabel
            onClicked: dialog.answer(dialog.primaryValue)
        }
    }
    DialogActionsRow {
        visible: dialog.secondaryLabel.length > 0
        secondaryLabel: dialog.secondaryLabel
        primaryLabel: dialog.primaryLabel
        secondaryName: "closeoutQuestionSecondary"
        primaryName: "closeoutQuestionPrimary"
        onSecondaryClicked: dialog.answer(dialog.secondaryValue)
        onPrimaryClicked: dialog.answer(dialog.primaryValue)
    }
}

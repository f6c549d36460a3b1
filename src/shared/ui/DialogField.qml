import QtQuick
import QtQuick.Controls
import Glimmerpad

// A labelled, filled text field of the kit's dialogs; the outline turns accent while focused.
Column {
    id: field
    property string label
    property alias text: input.text
    property alias placeholderText: input.placeholderText
    property alias inputMethodHints: input.inputMethodHints
    property alias input: input
    property int maximumLines: 1
    // When set, Return on a one-line field submits (`accepted`) instead of moving to the next field.
    property bool submitsOnReturn: false
    signal edited(string text)
    signal accepted()
    spacing: Ui.h(Theme.space2xs)
    Text {
        visible: field.label.length > 0
        text: field.label
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("labelLarge", Ui.sx)
    }
    function returnKey(event) {
        if (field.maximumLines > 1) { event.accepted = false; return }
        if (field.submitsOnReturn) field.accepted()
        else input.nextItemInFocusChain().forceActiveFocus()
    }
    TextArea {
        id: input
        width: parent.width
        wrapMode: field.maximumLines > 1 ? TextEdit.Wrap : TextEdit.NoWrap
        verticalAlignment: field.maximumLines > 1 ? TextEdit.AlignTop : TextEdit.AlignVCenter
        textFormat: TextEdit.PlainText
        color: Theme.text
        placeholderTextColor: Theme.hintText
        font: Theme.font("bodyLarge", Ui.sx)
        implicitHeight: Math.max(Ui.h(48), field.maximumLines * Ui.h(24) + Ui.h(20))
        onTextChanged: if (activeFocus) field.edited(text)
        Keys.onReturnPressed: event => field.returnKey(event)
        Keys.onEnterPressed: event => field.returnKey(event)
        background: Rectangle {
            radius: Ui.r(Theme.radiusLg)
            color: Theme.inputFill
            border.width: input.activeFocus ? 2 : 1
            border.color: input.activeFocus ? Theme.accent : Theme.controlOutline
        }
    }
}

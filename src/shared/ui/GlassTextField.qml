import QtQuick
import QtQuick.Controls
import Glimmerpad

// The translucent text field of the forms and dialogs: dense, a faint rounded outline that turns
// the accent colour (and thicker) while the field has the focus, hint, prefix and suffix texts in
// dimmed tones, and an error text under the field (at most two lines) that draws the outline in the
// error colour, focused or not. With `selectAllOnFocus` (looked at once, when the field is made)
// every focus selects the whole text, so typing replaces the value.
Column {
    id: glass
    property alias text: input.text
    property alias input: input
    property string hintText
    property string prefixText
    property string suffixText
    property string errorText
    property alias inputMethodHints: input.inputMethodHints
    property alias validator: input.validator
    property alias readOnly: input.readOnly
    property bool selectAllOnFocus: false
    // A control at the end of the field (an icon button).
    property Item suffixItem: null
    readonly property bool hasError: errorText.length > 0
    signal edited(string text)
    signal accepted()
    spacing: Ui.h(Theme.space3xs)

    // Fixed when the field is made: a later change of `selectAllOnFocus` adds or removes nothing.
    property bool selectsAllOnFocus: false
    Component.onCompleted: selectsAllOnFocus = selectAllOnFocus
    // After the press that gave the focus has placed the caret.
    function selectAllLater() { selectLater.restart() }
    Timer {
        id: selectLater
        interval: 0
        onTriggered: if (input.activeFocus) input.selectAll()
    }

    TextField {
        id: input
        objectName: "glassFieldInput"
        width: parent.width
        color: Theme.text
        placeholderText: glass.hintText
        placeholderTextColor: Theme.withAlpha(Theme.text, 0.4)
        font: Theme.font("bodyCompact", Ui.sx)
        leftPadding: Ui.w(12) + (prefix.visible ? prefix.width + Ui.w(4) : 0)
        rightPadding: Ui.w(12) + (suffix.visible ? suffix.width + Ui.w(4) : 0) + (glass.suffixItem ? glass.suffixItem.width : 0)
        topPadding: Ui.h(10)
        bottomPadding: Ui.h(10)
        implicitHeight: Math.max(Ui.h(44), contentHeight + topPadding + bottomPadding)
        selectByMouse: true
        onTextEdited: glass.edited(text)
        onActiveFocusChanged: if (activeFocus && glass.selectsAllOnFocus) glass.selectAllLater()
        onAccepted: glass.accepted()
        background: Rectangle {
            objectName: "glassFieldOutline"
            radius: Ui.r(Theme.radiusLg)
            color: Theme.dark ? Theme.withAlpha(Theme.text, 0.05) : Theme.withAlpha(Theme.cardSurface, 0.7)
            border.width: input.activeFocus ? 2 : 1
            border.color: glass.hasError ? Theme.error
                          : input.activeFocus ? Theme.accent : Theme.withAlpha(Theme.text, 0.14)
        }
        Text {
            id: prefix
            visible: glass.prefixText.length > 0
            anchors.left: parent.left
            anchors.leftMargin: Ui.w(12)
            anchors.verticalCenter: parent.verticalCenter
            text: glass.prefixText
            textFormat: Text.PlainText
            color: Theme.withAlpha(Theme.text, 0.55)
            font: Theme.font("prefix", Ui.sx)
        }
        Text {
            id: suffix
            objectName: "glassFieldSuffix"
            visible: glass.suffixText.length > 0
            anchors.right: parent.right
            anchors.rightMargin: Ui.w(12) + (glass.suffixItem ? glass.suffixItem.width : 0)
            anchors.verticalCenter: parent.verticalCenter
            text: glass.suffixText
            textFormat: Text.PlainText
            color: Theme.withAlpha(Theme.text, 0.55)
            font: Theme.font("suffix", Ui.sx)
        }
        Item {
            id: suffixSlot
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: glass.suffixItem ? glass.suffixItem.width : 0
            height: parent.height
            children: glass.suffixItem ? [glass.suffixItem] : []
        }
    }
    Text {
        objectName: "glassFieldError"
        visible: glass.hasError
        width: parent.width
        text: glass.errorText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        color: Theme.error
        font: Theme.font("caption", Ui.sx)
    }
}

import QtQuick
import Glimmerpad

// The search pill: every keystroke reports at once; red while a search finds nobody.
Rectangle {
    id: field
    property string text
    property string hint
    property bool noMatch: false
    signal edited(string text)
    signal cleared()
    implicitWidth: Ui.w(300)
    implicitHeight: Ui.h(46)
    radius: height / 2
    color: noMatch ? Theme.noticeErrorFill : Theme.cardSurface
    border.width: 1
    border.color: noMatch ? Theme.error : Theme.controlOutline

    Text {
        id: glass
        x: Ui.w(14)
        anchors.verticalCenter: parent.verticalCenter
        text: "⌕"
        color: Theme.mutedText
        font: Theme.font("heading", Ui.sx)
    }
    TextInput {
        id: input
        objectName: "customersSearchField"
        anchors { left: glass.right; leftMargin: Ui.w(Theme.spaceSm); right: clear.left; verticalCenter: parent.verticalCenter }
        text: field.text
        clip: true
        color: Theme.text
        font: Theme.font("bodyCompact", Ui.sx)
        onTextEdited: field.edited(text)
        onAccepted: focus = false
        Text {
            anchors.fill: parent
            visible: input.text.length === 0
            text: field.hint
            color: Theme.hintText
            font: input.font
            elide: Text.ElideRight
        }
    }
    Item {
        id: clear
        objectName: field.text.length > 0 ? "customersSearchClear" : ""
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        width: field.text.length > 0 ? Ui.w(48) : Ui.w(16)
        height: Ui.h(48)
        Text {
            anchors.centerIn: parent
            visible: field.text.length > 0
            text: "✕"
            color: field.noMatch ? Theme.error : Theme.mutedText
            font: Theme.font("caption", Ui.sx)
        }
        MouseArea { anchors.fill: parent; enabled: field.text.length > 0; onClicked: field.cleared() }
    }
}

import QtQuick
import QtQuick.Controls
import Glimmerpad

// The search field of a catalogue list on a frosted background: a search icon, the hint, and every
// edit reported through `queryEdited`. While the owner's `query` is not empty a clear button (with
// its tooltip) empties the field and reports the empty text once.
Rectangle {
    id: search
    property alias text: input.text
    property string query
    property string hintText
    property string clearTooltip
    signal queryEdited(string text)

    implicitWidth: Ui.w(280)
    implicitHeight: Math.max(48, Ui.h(48))
    radius: Ui.r(Theme.radiusLg)
    color: Theme.glassFill
    border.width: 1
    border.color: input.activeFocus ? Theme.accent : Theme.glassBorder

    AppIcon {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: Ui.w(12)
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: Ui.r(18)
        color: Theme.mutedText
    }
    TextField {
        id: input
        objectName: "menuSearchInput"
        anchors.left: icon.right
        anchors.right: clear.visible ? clear.left : parent.right
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: Ui.w(8)
        rightPadding: Ui.w(8)
        placeholderText: search.hintText
        placeholderTextColor: Theme.withAlpha(Theme.text, 0.4)
        color: Theme.text
        font: Theme.font("bodyCompact", Ui.sx)
        background: null
        onTextEdited: search.queryEdited(text)
    }
    MenuIconBtn {
        id: clear
        objectName: "menuSearchClear"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: search.query.length > 0
        iconName: "close"
        tooltip: search.clearTooltip
        tone: Theme.mutedText
        onTapped: {
            input.clear()
            search.queryEdited("")
        }
    }
}

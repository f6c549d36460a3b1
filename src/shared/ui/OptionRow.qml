import QtQuick
import Glimmerpad

// A choice row with a radio mark; boxed rows have a border that turns accent when selected.
Rectangle {
    id: row
    property string label
    property string explanation
    property bool selected: false
    property bool boxed: true
    signal tapped()
    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(Ui.h(48), column.implicitHeight + Ui.h(16))
    radius: Ui.r(Theme.radiusLg)
    color: boxed && selected ? Theme.softAccentFill : "transparent"
    border.width: boxed ? (selected ? 2 : 1) : 0
    border.color: selected ? Theme.accent : Theme.controlOutline
    opacity: enabled ? 1 : 0.55
    Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
    Accessible.role: Accessible.RadioButton
    Accessible.name: explanation.length > 0 ? label + ". " + explanation : label
    Accessible.checked: selected

    AppIcon {
        id: mark
        anchors.left: parent.left
        anchors.leftMargin: Ui.w(Theme.spaceLg)
        anchors.verticalCenter: parent.verticalCenter
        name: row.selected ? "radio-on" : "radio-off"
        color: row.selected ? Theme.accent : Theme.mutedText
        size: Ui.r(20)
    }
    Column {
        id: column
        anchors.left: mark.right
        anchors.leftMargin: Ui.w(Theme.spaceMd)
        anchors.right: parent.right
        anchors.rightMargin: Ui.w(Theme.spaceLg)
        anchors.verticalCenter: parent.verticalCenter
        spacing: Ui.h(Theme.space3xs)
        Text {
            width: parent.width
            text: row.label
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: row.enabled ? Theme.text : Theme.mutedText
            font: Theme.font(row.selected ? "listTitle" : (row.boxed ? "titleMedium" : "bodyLarge"), Ui.sx)
        }
        Text {
            width: parent.width
            visible: row.explanation.length > 0
            text: row.explanation
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.mutedText
            font: Theme.font("caption", Ui.sx)
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: row.enabled
        onClicked: row.tapped()
    }
}

import QtQuick
import Glimmerpad

// A row of the side drawers: a tick box (or a radio dot) and its label.
Item {
    id: row
    property string label
    property bool checked: false
    property bool radio: false
    signal toggled()
    width: parent ? parent.width : Ui.w(300)
    height: Ui.h(44)
    Rectangle {
        id: box
        anchors.verticalCenter: parent.verticalCenter
        width: Ui.r(20); height: Ui.r(20)
        radius: row.radio ? width / 2 : Ui.r(5)
        color: row.checked && !row.radio ? Theme.accent : Theme.cardSurface
        border.width: row.checked ? 2 : 1
        border.color: row.checked ? Theme.accent : Theme.controlOutline
        Text {
            anchors.centerIn: parent
            visible: row.checked && !row.radio
            text: "✓"
            color: Theme.onPrimary
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Rectangle {
            anchors.centerIn: parent
            visible: row.checked && row.radio
            width: parent.width / 2; height: width; radius: width / 2
            color: Theme.accent
        }
    }
    Text {
        anchors { left: box.right; leftMargin: Ui.w(Theme.spaceLg); right: parent.right; verticalCenter: parent.verticalCenter }
        text: row.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.text
        font: Theme.font("bodyCompact", Ui.sx)
    }
    MouseArea { anchors.fill: parent; onClicked: row.toggled() }
}

import QtQuick
import Glimmerpad

// A single-choice drop-down: the trigger shows the caller's current choice; a row closes the menu
// and hands its value on, also the value already shown. The menu marks no row: the caller rebuilds
// it with the new label.
Item {
    id: menu
    property string triggerKey
    property string label
    property string icon
    // Each: value, label.
    property var options: []
    property string optionKeyPrefix
    signal selected(var value)
    property bool opened: false
    implicitWidth: trigger.width
    implicitHeight: trigger.height
    z: opened ? 50 : 0

    Rectangle {
        id: trigger
        objectName: menu.triggerKey
        width: triggerRow.implicitWidth + Ui.w(32)
        height: Ui.h(48)
        radius: Ui.r(12)
        color: Theme.cardSurface
        border.width: 1
        border.color: menu.opened ? Theme.accent : Theme.border
        Row {
            id: triggerRow
            anchors.centerIn: parent
            spacing: Ui.w(8)
            Text { visible: menu.icon.length > 0; text: menu.icon; color: Theme.mutedText; font.pixelSize: Ui.font(14); anchors.verticalCenter: parent.verticalCenter }
            Text { text: menu.label; color: Theme.text; font.pixelSize: Ui.font(14); font.weight: Font.Bold; font.family: Theme.sansFamily; anchors.verticalCenter: parent.verticalCenter }
            Text { text: "⌄"; color: Theme.mutedText; font.pixelSize: Ui.font(14); anchors.verticalCenter: parent.verticalCenter }
        }
        MouseArea { anchors.fill: parent; onClicked: menu.opened = !menu.opened }
    }

    // A tap outside the panel closes the menu without a choice.
    MouseArea {
        parent: menu.opened ? menu.Window.contentItem : menu
        anchors.fill: parent
        visible: menu.opened
        z: 998
        onClicked: menu.opened = false
    }
    Rectangle {
        id: panel
        objectName: menu.triggerKey + "Panel"
        parent: menu.opened ? menu.Window.contentItem : menu
        visible: menu.opened
        z: 999
        x: menu.opened ? menu.mapToItem(parent, 0, 0).x : 0
        y: menu.opened ? menu.mapToItem(parent, 0, trigger.height).y + Ui.h(4) : 0
        width: Ui.w(206)
        height: optionColumn.implicitHeight
        radius: Ui.r(12)
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.border
        Column {
            id: optionColumn
            width: parent.width
            Repeater {
                model: menu.options
                Item {
                    objectName: menu.optionKeyPrefix + modelData.value
                    width: optionColumn.width
                    height: Ui.h(44)
                    Text { x: Ui.w(16); width: parent.width - Ui.w(32); anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; text: modelData.label; color: Theme.text; font.pixelSize: Ui.font(14); font.family: Theme.sansFamily }
                    Rectangle { visible: index < menu.options.length - 1; anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: { menu.opened = false; menu.selected(modelData.value) }
                    }
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A single-choice drop-down: the trigger shows the caller's current choice; a row closes the menu
// and hands its value on, also the value already shown. Escape or a press outside closes it with
// no choice. The menu marks no row: the caller rebuilds it with the new label.
Item {
    id: filter
    property string triggerKey
    property string label
    property string icon
    // Each: value, label.
    property var options: []
    property string optionKeyPrefix
    signal selected(var value)
    implicitWidth: trigger.width
    implicitHeight: trigger.height

    Rectangle {
        id: trigger
        objectName: filter.triggerKey
        width: triggerRow.implicitWidth + Ui.w(Theme.space6xl)
        height: Ui.h(48)
        radius: Ui.r(Theme.radiusLg)
        color: Theme.cardSurface
        border.width: 1
        border.color: menu.visible ? Theme.accent : Theme.border
        Row {
            id: triggerRow
            anchors.centerIn: parent
            spacing: Ui.w(Theme.spaceSm)
            KitText { visible: filter.icon.length > 0; text: filter.icon; textStyle: "bodyCompact"; color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
            KitText { text: filter.label; textStyle: "bodyCompactBold"; anchors.verticalCenter: parent.verticalCenter }
            KitText { text: "⌄"; textStyle: "bodyCompact"; color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
        }
        MouseArea { anchors.fill: parent; onClicked: menu.visible ? menu.close() : menu.open() }
    }

    KitMenu {
        id: menu
        objectName: filter.triggerKey + "Panel"
        opener: trigger
        width: Ui.w(206)
        Repeater {
            model: filter.options
            KitMenuRow {
                required property var modelData
                objectName: filter.optionKeyPrefix + modelData.value
                text: modelData.label
                onTriggered: filter.selected(modelData.value)
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A choice among values as chips, in the given order and wrapped onto further lines; the chip equal
// to `selected` is highlighted (none when no value equals it). A tap reports its value through
// `chosen`, also for the chip already selected; the group never changes the selection itself.
Item {
    id: group
    property var values: []
    property var selected
    // Text of a value; its text form when not given.
    property var labelOf: null
    signal chosen(var value)

    Layout.fillWidth: true
    // A width of its own that does not follow the wrapping, so a layout can size it without looping.
    implicitWidth: Ui.w(240)
    implicitHeight: flow.implicitHeight

    function labelFor(value) {
        const label = labelOf
        return label ? label(value) : String(value)
    }
    function same(a, b) {
        if (a === b)
            return true
        if (a === null || b === null || a === undefined || b === undefined || typeof a !== "object" || typeof b !== "object")
            return false
        return JSON.stringify(a) === JSON.stringify(b)
    }

    Flow {
    id: flow
    width: parent.width
    spacing: Ui.w(Theme.spaceXs)
    Repeater {
        model: group.values
        delegate: Rectangle {
            id: chip
            required property var modelData
            required property int index
            readonly property bool isSelected: group.same(modelData, group.selected)
            objectName: "settingsChip_" + index
            implicitWidth: Math.max(Ui.w(64), label.implicitWidth + Ui.w(32))
            implicitHeight: Math.max(48, Ui.h(48))
            radius: Ui.r(Theme.radiusLg)
            color: isSelected ? Theme.withAlpha(Theme.accent, 0.14) : Theme.clear
            border.width: 1
            border.color: isSelected ? Theme.accent : Theme.withAlpha(Theme.text, 0.16)
            Text {
                id: label
                anchors.centerIn: parent
                text: group.labelFor(chip.modelData)
                textFormat: Text.PlainText
                color: chip.isSelected ? Theme.accent : Theme.text
                font: Theme.font(chip.isSelected ? "labelStrong" : "bodyCompact", Ui.sx)
            }
            MouseArea {
                anchors.fill: parent
                onClicked: group.chosen(chip.modelData)
            }
        }
    }
}
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// One chip per resource, in list order, with its type's icon: selected when its id is in
// `selectedIds`. A tap tells the owner the id; the owner changes the set. Nothing, and no room,
// for an empty list.
Flow {
    id: section
    objectName: "resourcePickerSection"
    // [{id, name, type}]
    property var resources: []
    property var selectedIds: []
    signal toggled(int resourceId)

    visible: resources.length > 0
    height: visible ? implicitHeight : 0
    spacing: Ui.w(Theme.spaceSm)

    Repeater {
        model: section.resources
        delegate: Rectangle {
            id: chip
            required property var modelData
            readonly property bool selected: section.selectedIds.indexOf(chip.modelData.id) >= 0
            objectName: "resourceChip-" + chip.modelData.id
            implicitWidth: chipRow.implicitWidth + Ui.w(28)
            implicitHeight: Math.max(48, Ui.h(44))
            radius: height / 2
            color: chip.selected ? Theme.accent : Theme.withAlpha(Theme.text, 0.04)
            border.width: 1
            border.color: chip.selected ? Theme.accent : Theme.withAlpha(Theme.text, 0.14)
            Accessible.role: Accessible.CheckBox
            Accessible.name: chip.modelData.name
            Accessible.checked: chip.selected
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: Ui.w(Theme.space2xs)
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: chip.modelData.type === "room" ? "dashboard" : chip.modelData.type === "chair" ? "chair" : "gear"
                    size: Ui.r(18)
                    color: chip.selected ? Theme.onPrimary : Theme.mutedText
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.modelData.name
                    textFormat: Text.PlainText
                    color: chip.selected ? Theme.onPrimary : Theme.text
                    font: Theme.font(chip.selected ? "labelStrong" : "bodyCompact", Ui.sx)
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: section.toggled(chip.modelData.id)
            }
        }
    }
}

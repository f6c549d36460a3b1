pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A rounded pill of chips, one per choice, each with its symbol before its text; the chip of the
// value is highlighted. A tap reports its value, the selected one's too.
Rectangle {
    id: pill
    property var chips: []
    property string value
    signal chosen(string value)

    implicitWidth: row.implicitWidth + 2 * Ui.r(4)
    implicitHeight: row.implicitHeight + 2 * Ui.r(4)
    radius: height / 2
    color: Theme.innerControlFill
    border.width: 1
    border.color: Theme.cardOutline

    Row {
        id: row
        x: Ui.r(4); y: Ui.r(4)
        spacing: Ui.r(4)
        Repeater {
            model: pill.chips
            Rectangle {
                id: chip
                required property var modelData
                readonly property bool selected: modelData.value === pill.value
                objectName: "chip:" + modelData.value
                implicitWidth: chipRow.implicitWidth + 2 * Ui.w(14)
                implicitHeight: Ui.h(36)
                radius: height / 2
                color: selected ? Theme.softAccentFill : Theme.clear
                Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 180 } }
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: Ui.w(6)
                    AppIcon {
                        visible: chip.modelData.icon.length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        name: chip.modelData.icon
                        size: Ui.r(16)
                        color: chip.selected ? Theme.accent : Theme.mutedText
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.modelData.label
                        textFormat: Text.PlainText
                        color: chip.selected ? Theme.accent : Theme.mutedText
                        font: Theme.font(chip.selected ? "labelStrong" : "bodyMedium", Ui.sx)
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: pill.chosen(chip.modelData.value)
                }
            }
        }
    }
}

import QtQuick
import Glimmerpad

// A chip with a leading circle and the label: a filled check, a light accent tint, a thicker accent
// border and a semi-bold accent label while `selected`; an empty circle, a faint tint and a muted
// label otherwise. A tap gives a selection click, then runs `tapped`; the owner sets `selected`.
Rectangle {
    id: chip
    property string label
    property bool selected: false
    signal tapped()

    implicitWidth: row.implicitWidth + Ui.w(24)
    implicitHeight: Math.max(48, Ui.h(44))
    radius: height / 2
    color: selected ? Theme.withAlpha(Theme.accent, 0.12) : Theme.withAlpha(Theme.text, 0.04)
    border.width: selected ? 2 : 1
    border.color: selected ? Theme.accent : Theme.withAlpha(Theme.text, 0.14)
    Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 180 } }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(Theme.space2xs)
        AppIcon {
            objectName: "selectableChipIcon"
            anchors.verticalCenter: parent.verticalCenter
            name: chip.selected ? "check-circle" : "radio-off"
            filled: chip.selected
            size: Ui.r(18)
            color: chip.selected ? Theme.accent : Theme.mutedText
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            textFormat: Text.PlainText
            color: chip.selected ? Theme.accent : Theme.mutedText
            font: Theme.font(chip.selected ? "labelStrong" : "bodyCompact", Ui.sx)
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: {
            AppHaptics.selectionClick()
            chip.tapped()
        }
    }
}

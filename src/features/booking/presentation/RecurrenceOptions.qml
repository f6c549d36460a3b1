pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The repeat rule and the number of dates of a series, with its summary line.
Column {
    id: options
    objectName: "recurrenceOptions"
    required property BookingFormViewModel vm
    // The count stepper, which the form brings into view when repeating is switched on.
    readonly property Item countRow: countRow
    spacing: Ui.h(Theme.spaceSm)

    Flow {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        Repeater {
            model: [Loc.tr3("Weekly", "每週", "每周"), Loc.tr3("Every 2 weeks", "每兩週", "每两周"),
                    Loc.tr3("Every 3 weeks", "每三週", "每三周"), Loc.tr3("Monthly", "每月", "每月")]
            delegate: Rectangle {
                id: chip
                required property var modelData
                required property int index
                objectName: "freqChip-" + chip.index
                readonly property bool selected: options.vm.recurrence === chip.index
                width: chipText.implicitWidth + Ui.w(28)
                height: Ui.h(48)
                radius: height / 2
                color: selected ? Theme.withAlpha(Theme.accent, 0.12) : Theme.clear
                border.width: selected ? 1.5 : 1
                border.color: selected ? Theme.accent : Theme.withAlpha(Theme.controlOutline, 0.5)
                Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
                Accessible.role: Accessible.Button
                Accessible.checked: selected
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: chip.modelData
                    textFormat: Text.PlainText
                    color: chip.selected ? Theme.accent : Theme.text
                    font: Theme.font("chip", Ui.sx)
                }
                MouseArea { anchors.fill: parent; onClicked: options.vm.setRecurrence(chip.index) }
            }
        }
    }
    Row {
        id: countRow
        objectName: "recurrenceCountRow"
        spacing: Ui.w(Theme.spaceLg)
        KitButton {
            objectName: "occurrencesMinus"
            width: Ui.w(52)
            enabled: options.vm.occurrences > 2
            text: "−"
            onClicked: options.vm.stepOccurrences(-1)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Loc.tr3("%1 times", "%1 次", "%1 次").arg(options.vm.occurrences)
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("bodyStrong", Ui.sx)
        }
        KitButton {
            objectName: "occurrencesPlus"
            width: Ui.w(52)
            enabled: options.vm.occurrences < 52
            text: "+"
            onClicked: options.vm.stepOccurrences(1)
        }
    }
    Text {
        objectName: "recurrenceSummary"
        width: parent.width
        wrapMode: Text.Wrap
        text: options.vm.recurrenceSummary
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
}

import QtQuick
import QtQuick.Controls
import Glimmerpad

// A time of day in an outlined box: the label when given, else the time on the device's clock. A
// tap opens the time picker at that time; a picked time is reported through `picked(hour, minute)`
// (the owner redraws the chip with it); a dismissed picker reports nothing. `hasError` draws the
// border in the error colour. `cycle` forces the 12- or 24-hour clock (chip and picker) when the
// screen needs one.
Rectangle {
    id: chip
    property int hour: 9
    property int minute: 0
    property string label
    property bool hasError: false
    property int cycle: TimePickerModel.Device
    signal picked(int hour, int minute)

    implicitWidth: Math.max(48, text.implicitWidth + Ui.w(28))
    implicitHeight: Math.max(48, Ui.h(48))
    radius: Ui.r(Theme.radiusMd)
    color: area.pressed ? Theme.softAccentFill : Theme.clear
    border.width: hasError ? 1.5 : 1
    border.color: hasError ? Theme.error : Theme.withAlpha(Theme.text, 0.18)

    Text {
        id: text
        objectName: "timePickerChipText"
        anchors.centerIn: parent
        text: chip.label.length > 0 ? chip.label
              : chip.cycle === TimePickerModel.Device ? ClockFormat.format(chip.hour, chip.minute, ClockFormat.revision)
              : ClockFormat.formatOn(chip.hour, chip.minute, chip.cycle === TimePickerModel.Force24Hour, ClockFormat.revision)
        textFormat: Text.PlainText
        color: Theme.text
        font: Theme.font("bodyCompact", Ui.sx)
    }
    MouseArea {
        id: area
        objectName: "timePickerChipArea"
        anchors.fill: parent
        onClicked: chip.openPicker()
    }

    Component {
        id: modelComponent
        TimePickerModel {}
    }
    Component {
        id: pickerComponent
        TimePicker {}
    }
    // The open picker and its model: they go with the chip (its row removed), reporting nothing.
    property TimePicker shownPicker: null
    property TimePickerModel shownModel: null
    function closePicker() {
        if (shownPicker) {
            shownPicker.destroy()
            shownModel.destroy()
        }
        shownPicker = null
        shownModel = null
    }
    Component.onDestruction: closePicker()
    function openPicker() {
        TextEditing.endTextEditing()
        closePicker()
        const model = modelComponent.createObject(Overlay.overlay, {
            cycle: chip.cycle, deviceUses24Hour: ClockFormat.uses24Hour, hour: chip.hour, minute: chip.minute
        })
        shownModel = model
        shownPicker = pickerComponent.createObject(Overlay.overlay, { vm: model })
        shownPicker.result.connect(value => {
            if (value !== undefined && value !== null)
                chip.picked(value.hour, value.minute)
            chip.closePicker()
        })
        shownPicker.open()
    }
}

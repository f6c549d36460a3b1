pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The kit's time picker, for fingers: the time on top, a grid of the hours (1 to 12 with AM and
// PM on the 12-hour clock, 00 to 23 on the 24-hour one), a grid of the minutes in fives and a
// one-minute step either way. "OK" answers {hour, minute}; "Cancel" and a tap outside nothing.
KitDialog {
    id: dialog
    objectName: "timePicker"
    required property TimePickerModel vm
    title: ""
    panelWidth: vm.uses24Hour ? Ui.w(780) : Ui.w(620)
    onDismissed: vm.cancel()
    Connections {
        target: dialog.vm
        function onFinished(time) { dialog.answer(time === undefined || time === null ? undefined : time) }
    }

    component Key: Rectangle {
        id: key
        property string label
        property bool chosen: false
        signal tapped()
        implicitWidth: Math.max(48, Ui.w(56))
        implicitHeight: Math.max(48, Ui.h(48))
        radius: Ui.r(Theme.radiusMd)
        color: chosen ? Theme.accent : (area.pressed ? Theme.softAccentFill : Theme.withAlpha(Theme.text, 0.05))
        border.width: chosen ? 0 : 1
        border.color: Theme.withAlpha(Theme.text, 0.10)
        Text {
            anchors.centerIn: parent
            text: key.label
            textFormat: Text.PlainText
            color: key.chosen ? Theme.onPrimary : Theme.text
            font: Theme.font(key.chosen ? "bodyCompactBold" : "bodyCompact", Ui.sx)
        }
        MouseArea { id: area; anchors.fill: parent; onClicked: { AppHaptics.selectionClick(); key.tapped() } }
    }

    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        Text {
            objectName: "timePickerTitle"
            Layout.fillWidth: true
            text: Loc.tr3("Select time", "選擇時間", "选择时间")
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("labelLarge", Ui.sx)
        }
        Text {
            objectName: "timePickerShown"
            text: dialog.vm.shownText
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("countdown", Ui.sx)
        }
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceXl)
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: Ui.h(Theme.spaceXs)
            Text {
                text: Loc.tr3("Hour", "時", "时")
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("caption", Ui.sx)
            }
            Grid {
                objectName: "timePickerHours"
                columns: dialog.vm.uses24Hour ? 6 : 4
                spacing: Ui.r(Theme.space2xs)
                Repeater {
                    model: dialog.vm.hourChoices
                    delegate: Key {
                        required property int modelData
                        objectName: "timePickerHour-" + modelData
                        label: dialog.vm.uses24Hour ? (modelData < 10 ? "0" + modelData : String(modelData)) : String(modelData)
                        chosen: { dialog.vm.hour; return dialog.vm.hourShown(modelData) }
                        onTapped: dialog.vm.pickHour(modelData)
                    }
                }
            }
            Row {
                visible: !dialog.vm.uses24Hour
                spacing: Ui.r(Theme.space2xs)
                Key {
                    objectName: "timePickerAm"
                    width: Ui.w(110)
                    label: dialog.vm.amText
                    chosen: !dialog.vm.pm
                    onTapped: dialog.vm.setPm(false)
                }
                Key {
                    objectName: "timePickerPm"
                    width: Ui.w(110)
                    label: dialog.vm.pmText
                    chosen: dialog.vm.pm
                    onTapped: dialog.vm.setPm(true)
                }
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: Ui.h(Theme.spaceXs)
            Text {
                text: Loc.tr3("Minute", "分", "分")
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("caption", Ui.sx)
            }
            Grid {
                objectName: "timePickerMinutes"
                columns: 4
                spacing: Ui.r(Theme.space2xs)
                Repeater {
                    model: 12
                    delegate: Key {
                        required property int index
                        objectName: "timePickerMinute-" + index * 5
                        label: index * 5 < 10 ? "0" + index * 5 : String(index * 5)
                        chosen: dialog.vm.minute === index * 5
                        onTapped: dialog.vm.pickMinute(index * 5)
                    }
                }
            }
            Row {
                spacing: Ui.r(Theme.space2xs)
                Key { objectName: "timePickerMinuteDown"; label: "−1"; onTapped: dialog.vm.stepMinute(-1) }
                Key { objectName: "timePickerMinuteUp"; label: "+1"; onTapped: dialog.vm.stepMinute(1) }
            }
        }
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "timePickerCancel"
            border.width: 0
            text: Loc.cancel
            onClicked: dialog.vm.cancel()
        }
        KitButton {
            objectName: "timePickerOk"
            filled: true
            text: Loc.ok
            onClicked: dialog.vm.apply()
        }
    }
}

import QtQuick
import QtQuick.Controls
import Glimmerpad

// Adds a missed clock record or corrects one. `submitted` carries the clock-in and the clock-out
// (an invalid date for a record left open); `back` leaves without a change.
Rectangle {
    id: form
    objectName: "timeClockEntryForm"
    required property TimeClockEntryFormViewModel vm
    property string staffName
    signal back()
    signal submitted(date inAt, date outAt)
    color: Theme.pageBackground

    Binding { target: form.vm; property: "staffName"; value: form.staffName }
    Connections {
        target: form.vm
        function onSubmitted(inAt, outAt) { form.submitted(inAt, outAt) }
    }

    Row {
        id: bar
        x: Ui.w(24)
        spacing: Ui.w(16)
        KitButton { objectName: "timeClockFormBack"; text: "‹"; onClicked: { picker.target = ""; form.back() } }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "timeClockFormTitle"
                text: form.vm.editing ? Loc.tr3("Edit entry", "編輯紀錄", "编辑纪录") : Loc.tr3("Add entry", "補登紀錄", "补登纪录")
                color: Theme.text
                font: Theme.font("appBarTitle", Ui.sx)
            }
            Text { text: form.staffName; textFormat: Text.PlainText; color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx) }
        }
    }
    KitButton {
        objectName: "timeClockFormSave"
        anchors { right: parent.right; rightMargin: Ui.w(24); top: parent.top }
        filled: true
        text: Loc.tr3("Save", "儲存", "储存")
        onClicked: form.vm.submit()
    }

    Rectangle {
        id: card
        anchors { top: bar.bottom; topMargin: Ui.h(24); horizontalCenter: parent.horizontalCenter }
        width: Math.min(parent.width - Ui.w(48), Ui.w(640))
        height: fields.implicitHeight + Ui.h(40)
        radius: Ui.r(16)
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.cardOutline
        Column {
            id: fields
            x: Ui.w(20); y: Ui.h(20)
            width: parent.width - Ui.w(40)
            spacing: Ui.h(12)
            Row {
                spacing: Ui.w(8)
                AppIcon { name: "clock"; size: Ui.r(20); color: Theme.accent }
                Text { text: Loc.tr3("Clock entry", "打卡紀錄", "打卡纪录"); color: Theme.text; font: Theme.font("titleMedium", Ui.sx) }
            }
            Text { text: Loc.tr3("Clock in", "上班", "上班"); color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx) }
            Rectangle {
                objectName: "timeClockFormIn"
                width: parent.width; height: Math.max(Ui.h(48), inText.implicitHeight + Ui.h(16))
                radius: Ui.r(10); color: Theme.inputFill; border.color: picker.target === "in" ? Theme.accent : Theme.controlOutline
                Row {
                    anchors { left: parent.left; leftMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
                    spacing: Ui.w(10)
                    AppIcon { name: "calendar"; size: Ui.r(18); color: Theme.mutedText }
                    Text { id: inText; objectName: "timeClockFormInText"; text: form.vm.inText; color: Theme.text; font: Theme.font("bodyLarge", Ui.sx) }
                }
                MouseArea { anchors.fill: parent; onClicked: picker.edit("in", form.vm.inAt) }
            }
            Text { text: Loc.tr3("Clock out", "下班", "下班"); color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx) }
            Rectangle {
                objectName: "timeClockFormOut"
                width: parent.width; height: Math.max(Ui.h(48), outText.implicitHeight + Ui.h(16))
                radius: Ui.r(10); color: Theme.inputFill; border.color: picker.target === "out" ? Theme.accent : Theme.controlOutline
                Row {
                    anchors { left: parent.left; leftMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
                    spacing: Ui.w(10)
                    AppIcon { name: "calendar"; size: Ui.r(18); color: Theme.mutedText }
                    Text { id: outText; objectName: "timeClockFormOutText"; text: form.vm.outText; color: Theme.text; font: Theme.font("bodyLarge", Ui.sx) }
                }
                MouseArea { anchors.fill: parent; onClicked: picker.edit("out", form.vm.hasOut ? form.vm.outAt : form.vm.inAt) }
                AppIcon {
                    objectName: "timeClockFormClearOut"
                    visible: form.vm.hasOut
                    anchors { right: parent.right; rightMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
                    name: "close"; size: Ui.r(18); color: Theme.mutedText
                    MouseArea { anchors.fill: parent; anchors.margins: -Ui.r(10); onClicked: { picker.target = ""; form.vm.clearOut() } }
                }
            }

            // The date and time of the field being changed (12-hour clock in every language).
            Column {
                id: picker
                objectName: "timeClockFormPicker"
                property string target: ""
                property date day
                property int hour12: 12
                property int minute: 0
                property bool pm: false
                visible: target !== ""
                spacing: Ui.h(8)
                function edit(which, start) {
                    target = which
                    day = start
                    const h = start.getHours()
                    hour12 = h % 12 === 0 ? 12 : h % 12
                    minute = start.getMinutes()
                    pm = h >= 12
                }
                function apply() {
                    const h = (hour12 % 12) + (pm ? 12 : 0)
                    if (target === "in") form.vm.setIn(day, h, minute)
                    else if (target === "out") form.vm.setOut(day, h, minute)
                }
                DayStepper { objectName: "timeClockFormDay"; value: picker.day; onPicked: d => { picker.day = d; picker.apply() } }
                Row {
                    spacing: Ui.w(8)
                    KitButton { objectName: "timeClockFormHourDown"; text: "−"; onClicked: { picker.hour12 = picker.hour12 === 1 ? 12 : picker.hour12 - 1; picker.apply() } }
                    Text {
                        objectName: "timeClockFormTime"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Ui.w(120); horizontalAlignment: Text.AlignHCenter
                        text: picker.hour12 + ":" + (picker.minute < 10 ? "0" : "") + picker.minute + (picker.pm ? " PM" : " AM")
                        color: Theme.text; font: Theme.font("bodyLarge", Ui.sx)
                    }
                    KitButton { objectName: "timeClockFormHourUp"; text: "+"; onClicked: { picker.hour12 = picker.hour12 % 12 + 1; picker.apply() } }
                    KitButton { objectName: "timeClockFormMinuteDown"; text: "−5"; onClicked: { picker.minute = (picker.minute + 55) % 60; picker.apply() } }
                    KitButton { objectName: "timeClockFormMinuteUp"; text: "+5"; onClicked: { picker.minute = (picker.minute + 5) % 60; picker.apply() } }
                    KitButton { objectName: "timeClockFormAmPm"; text: picker.pm ? "PM" : "AM"; onClicked: { picker.pm = !picker.pm; picker.apply() } }
                }
            }
        }
    }
}

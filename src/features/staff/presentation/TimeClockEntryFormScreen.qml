import QtQuick
import Glimmerpad

// Adds a missed clock record or corrects one. The view-model holds the times and the picker; Save
// submits to the time clock manager, `back` leaves without a change.
Rectangle {
    id: form
    objectName: "timeClockEntryForm"
    required property TimeClockEntryFormViewModel vm
    property string staffName
    signal back()
    color: Theme.pageBackground

    Row {
        id: bar
        x: Ui.w(24)
        spacing: Ui.w(16)
        KitButton { objectName: "timeClockFormBack"; text: "‹"; onClicked: form.back() }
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
        text: Loc.tr3("Save", "儲存", "保存")
        onClicked: form.vm.submit()
    }

    component TimeField: Rectangle {
        id: field
        property string text
        property bool active: false
        signal tapped()
        width: parent.width
        height: Math.max(Ui.h(48), fieldText.implicitHeight + Ui.h(16))
        radius: Ui.r(10)
        color: Theme.inputFill
        border.color: active ? Theme.accent : Theme.controlOutline
        Row {
            anchors { left: parent.left; leftMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
            spacing: Ui.w(10)
            AppIcon { name: "calendar"; size: Ui.r(18); color: Theme.mutedText }
            Text { id: fieldText; objectName: field.objectName + "Text"; text: field.text; color: Theme.text; font: Theme.font("bodyLarge", Ui.sx) }
        }
        MouseArea { anchors.fill: parent; onClicked: field.tapped() }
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
            TimeField {
                objectName: "timeClockFormIn"
                text: form.vm.inText
                active: form.vm.pickerTarget === "in"
                onTapped: form.vm.editIn()
            }
            Text { text: Loc.tr3("Clock out", "下班", "下班"); color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx) }
            TimeField {
                objectName: "timeClockFormOut"
                text: form.vm.outText
                active: form.vm.pickerTarget === "out"
                onTapped: form.vm.editOut()
                AppIcon {
                    objectName: "timeClockFormClearOut"
                    visible: form.vm.hasOut
                    anchors { right: parent.right; rightMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
                    name: "close"; size: Ui.r(18); color: Theme.mutedText
                    MouseArea { anchors.fill: parent; anchors.margins: -Ui.r(10); onClicked: form.vm.clearOut() }
                }
            }

            // The date and time of the field being changed (12-hour clock in every language).
            Column {
                objectName: "timeClockFormPicker"
                visible: form.vm.pickerTarget !== ""
                spacing: Ui.h(8)
                DayStepper {
                    objectName: "timeClockFormDay"
                    text: form.vm.pickerDayText
                    onEarlier: form.vm.dayEarlier()
                    onLater: form.vm.dayLater()
                }
                // Wraps rather than run past the card on a narrow window.
                Flow {
                    width: fields.width
                    spacing: Ui.w(8)
                    KitButton { objectName: "timeClockFormHourDown"; text: "−"; onClicked: form.vm.hourDown() }
                    Text {
                        objectName: "timeClockFormTime"
                        height: Ui.h(52); verticalAlignment: Text.AlignVCenter
                        width: Ui.w(120); horizontalAlignment: Text.AlignHCenter
                        text: form.vm.pickerTimeText + " " + form.vm.pickerHalfText
                        color: Theme.text; font: Theme.font("bodyLarge", Ui.sx)
                    }
                    KitButton { objectName: "timeClockFormHourUp"; text: "+"; onClicked: form.vm.hourUp() }
                    KitButton { objectName: "timeClockFormMinuteDown"; text: "−5"; onClicked: form.vm.minutesDown() }
                    KitButton { objectName: "timeClockFormMinuteUp"; text: "+5"; onClicked: form.vm.minutesUp() }
                    KitButton { objectName: "timeClockFormAmPm"; text: form.vm.pickerHalfText; onClicked: form.vm.toggleHalf() }
                }
            }
        }
    }
}

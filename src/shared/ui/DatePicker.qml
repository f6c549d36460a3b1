pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// The kit's date picker: one month at a time between the first and the last day; days outside the
// bounds or refused by the rule are drawn faint and cannot be tapped. Confirm: the picked day written
// out on top, "OK" answers it. Day and Week: six whole weeks of the month, a tap answers the day (or
// the row's Sunday) at once. "Cancel" and a tap outside answer nothing.
KitDialog {
    id: dialog
    objectName: "datePicker"
    required property DatePickerModel vm
    readonly property bool grid: vm.mode !== DatePickerModel.Confirm
    readonly property bool weeks: vm.mode === DatePickerModel.Week
    title: ""
    panelWidth: grid ? Math.min(Ui.w(340), Ui.w(460)) : Ui.w(460)
    onDismissed: vm.cancel()
    Connections {
        target: dialog.vm
        function onFinished(day) { dialog.answer(day === undefined || day === null ? undefined : day) }
    }

    component NavArrow: Rectangle {
        id: arrow
        property string icon
        property bool allowed: true
        signal tapped()
        width: Ui.r(48)
        height: Ui.r(48)
        radius: width / 2
        color: area.pressed && allowed ? Theme.softAccentFill : Theme.clear
        opacity: allowed ? 1 : 0.3
        AppIcon { anchors.centerIn: parent; name: arrow.icon; color: Theme.text; size: Ui.r(22) }
        MouseArea { id: area; anchors.fill: parent; enabled: arrow.allowed; onClicked: arrow.tapped() }
    }

    Text {
        objectName: "datePickerTitle"
        visible: !dialog.grid
        width: parent.width
        text: dialog.vm.pickedTitle
        textFormat: Text.PlainText
        color: Theme.text
        font: Theme.font("dialogTitle", Ui.sx)
    }
    RowLayout {
        width: parent.width
        NavArrow {
            objectName: "datePickerBack"
            icon: "chevron-left"
            allowed: dialog.vm.canGoBack
            onTapped: dialog.vm.back()
        }
        Text {
            objectName: "datePickerMonth"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: dialog.vm.monthTitle
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("titleMedium", Ui.sx)
        }
        NavArrow {
            objectName: "datePickerForward"
            icon: "chevron-right"
            allowed: dialog.vm.canGoForward
            onTapped: dialog.vm.forward()
        }
    }
    Column {
        id: month
        width: parent.width
        Row {
            Repeater {
                model: dialog.vm.weekdayInitials
                delegate: Text {
                    required property string modelData
                    width: month.width / 7
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
            }
        }
        Repeater {
            model: dialog.vm.rowCount
            delegate: Item {
                id: row
                required property int index
                readonly property var week: { dialog.vm.monthTitle; return dialog.weeks ? dialog.vm.weekAt(index) : ({}) }
                readonly property bool weekEnabled: dialog.weeks && row.week.enabled === true
                readonly property bool weekSelected: row.weekEnabled && row.week.selected === true
                objectName: dialog.weeks ? "datePickerWeek-" + index : ""
                width: month.width
                height: dialog.grid ? Math.max(44, Ui.h(44)) : Math.max(48, Ui.h(48))
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: Ui.r(2)
                    visible: dialog.weeks && (row.weekSelected || (row.weekEnabled && (row.week.hasToday === true || weekArea.pressed)))
                    radius: height / 2
                    color: row.weekSelected ? Theme.accent : (weekArea.pressed ? Theme.softAccentFill : Theme.clear)
                    border.width: !row.weekSelected && row.week.hasToday === true ? 1.5 : 0
                    border.color: Theme.accent
                }
                Row {
                    Repeater {
                        model: 7
                        delegate: Item {
                            id: cell
                            required property int index
                            readonly property var modelData: { dialog.vm.pickedTitle; dialog.vm.monthTitle; return dialog.vm.cellAt(row.index * 7 + index) }
                            readonly property bool isDay: modelData.day > 0
                            readonly property bool inMonth: !dialog.grid || modelData.inMonth === true
                            readonly property bool marked: dialog.grid ? modelData.current === true : modelData.picked === true
                            objectName: !isDay ? "" : (inMonth ? "datePickerDay-" + modelData.day
                                                              : "datePickerOther-" + modelData.iso)
                            readonly property bool disabled: !isDay || modelData.disabled
                            width: month.width / 7
                            height: row.height
                            Rectangle {
                                anchors.centerIn: parent
                                width: Math.min(parent.width, parent.height) - Ui.r(4)
                                height: width
                                radius: width / 2
                                visible: !dialog.weeks && cell.isDay && !cell.disabled
                                         && (cell.marked || cell.modelData.today || area.pressed)
                                color: cell.marked ? Theme.accent : (area.pressed ? Theme.softAccentFill : Theme.clear)
                                border.width: !cell.marked && cell.modelData.today ? 1.5 : 0
                                border.color: dialog.grid ? Theme.accent : Theme.withAlpha(Theme.accent, 0.6)
                            }
                            Text {
                                anchors.centerIn: parent
                                visible: cell.isDay
                                text: cell.modelData.day
                                textFormat: Text.PlainText
                                color: {
                                    if (dialog.weeks) {
                                        if (!row.weekEnabled)
                                            return Theme.withAlpha(Theme.text, cell.inMonth ? 0.3 : 0.18)
                                        if (row.weekSelected)
                                            return Theme.withAlpha(Theme.onPrimary, cell.inMonth ? 1 : 0.75)
                                        return Theme.withAlpha(Theme.text, cell.inMonth ? 1 : 0.35)
                                    }
                                    if (!dialog.grid)
                                        return cell.marked ? Theme.onPrimary : (cell.disabled ? Theme.withAlpha(Theme.text, 0.28) : Theme.text)
                                    if (cell.disabled)
                                        return Theme.withAlpha(Theme.text, 0.25)
                                    if (cell.marked)
                                        return Theme.onPrimary
                                    if (cell.modelData.today)
                                        return Theme.accent
                                    return Theme.withAlpha(Theme.text, cell.inMonth ? 1 : 0.35)
                                }
                                font: Theme.font(cell.marked || row.weekSelected ? "bodyCompactBold" : "bodyCompact", Ui.sx)
                            }
                            MouseArea {
                                id: area
                                anchors.fill: parent
                                enabled: !dialog.weeks && !cell.disabled
                                onClicked: if (dialog.vm.tapCell(row.index * 7 + cell.index)) AppHaptics.selectionClick()
                            }
                        }
                    }
                }
                MouseArea {
                    id: weekArea
                    anchors.fill: parent
                    enabled: row.weekEnabled
                    onClicked: if (dialog.vm.tapWeek(row.index)) AppHaptics.selectionClick()
                }
            }
        }
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "datePickerCancel"
            border.width: 0
            text: dialog.grid ? "Cancel" : Loc.cancel
            onClicked: dialog.vm.cancel()
        }
        KitButton {
            objectName: "datePickerOk"
            visible: !dialog.grid
            filled: true
            enabled: dialog.vm.canApply
            text: Loc.ok
            onClicked: dialog.vm.apply()
        }
    }
}

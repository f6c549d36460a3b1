pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// The kit's month picker: one year's twelve months in three columns, the months outside the bounds
// faint and untappable, the current month filled and this month ringed. A tap answers the month's
// 1st; "Cancel" and a tap outside answer nothing. English in every language.
KitDialog {
    id: dialog
    objectName: "monthPicker"
    required property MonthPickerModel vm
    title: ""
    panelWidth: Ui.w(320)
    onDismissed: vm.cancel()
    Connections {
        target: dialog.vm
        function onFinished(day) { dialog.answer(day === undefined || day === null ? undefined : day) }
    }

    RowLayout {
        width: parent.width
        ApptNavArrow {
            objectName: "monthPickerBack"
            icon: "chevron-left"
            side: Ui.r(40)
            allowed: dialog.vm.canGoBack
            onTapped: dialog.vm.back()
        }
        Text {
            objectName: "monthPickerYear"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: String(dialog.vm.year)
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("titleMedium", Ui.sx)
        }
        ApptNavArrow {
            objectName: "monthPickerForward"
            icon: "chevron-right"
            side: Ui.r(40)
            allowed: dialog.vm.canGoForward
            onTapped: dialog.vm.forward()
        }
    }
    Grid {
        id: months
        width: parent.width
        columns: 3
        spacing: Ui.w(8)
        Repeater {
            model: 12
            delegate: Rectangle {
                id: cell
                required property int index
                readonly property var cellData: { dialog.vm.year; return dialog.vm.monthAt(index + 1) }
                readonly property bool enabledMonth: cellData.enabled === true
                readonly property bool selected: enabledMonth && cellData.selected === true
                readonly property bool thisMonth: enabledMonth && !selected && cellData.today === true
                objectName: "monthPickerMonth-" + (index + 1)
                width: (months.width - 2 * months.spacing) / 3
                height: width / 1.9
                radius: Ui.r(10)
                color: selected ? Theme.accent : (area.pressed ? Theme.softAccentFill : Theme.clear)
                border.width: !enabledMonth || selected ? 0 : (thisMonth ? 1.5 : 1)
                border.color: thisMonth ? Theme.accent : Theme.withAlpha(Theme.text, 0.12)
                Text {
                    anchors.centerIn: parent
                    text: cell.cellData.label
                    textFormat: Text.PlainText
                    color: !cell.enabledMonth ? Theme.withAlpha(Theme.text, 0.3)
                         : cell.selected ? Theme.onPrimary : (cell.thisMonth ? Theme.accent : Theme.text)
                    font: Theme.font(cell.selected ? "bodyCompactBold" : "labelMedium", Ui.sx)
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    enabled: cell.enabledMonth
                    onClicked: if (dialog.vm.tap(cell.index + 1)) AppHaptics.selectionClick()
                }
            }
        }
    }
    RowLayout {
        width: parent.width
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "monthPickerCancel"
            border.width: 0
            text: "Cancel"
            onClicked: dialog.vm.cancel()
        }
    }
}

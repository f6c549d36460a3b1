pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// The kit's date picker: one month at a time between the first and the last day, the picked day
// written out on top; days outside the bounds or refused by the rule are drawn faint and cannot be
// tapped. "OK" answers the picked day, "Cancel" and a tap outside answer nothing.
KitDialog {
    id: dialog
    objectName: "datePicker"
    required property DatePickerModel vm
    title: ""
    panelWidth: Ui.w(460)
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
        Grid {
            columns: 7
            Repeater {
                model: dialog.vm.cellCount
                delegate: Item {
                    id: cell
                    required property int index
                    readonly property var modelData: { dialog.vm.pickedTitle; dialog.vm.monthTitle; return dialog.vm.cellAt(index) }
                    readonly property bool isDay: modelData.day > 0
                    objectName: isDay ? "datePickerDay-" + modelData.day : ""
                    readonly property bool disabled: !isDay || modelData.disabled
                    width: month.width / 7
                    height: Math.max(48, Ui.h(48))
                    Rectangle {
                        anchors.centerIn: parent
                        width: Math.min(parent.width, parent.height) - Ui.r(6)
                        height: width
                        radius: width / 2
                        visible: cell.isDay && (cell.modelData.picked || cell.modelData.today || area.pressed)
                        color: cell.modelData.picked ? Theme.accent : (area.pressed ? Theme.softAccentFill : Theme.clear)
                        border.width: !cell.modelData.picked && cell.modelData.today ? 1.5 : 0
                        border.color: Theme.withAlpha(Theme.accent, 0.6)
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: cell.isDay
                        text: cell.modelData.day
                        textFormat: Text.PlainText
                        color: cell.modelData.picked ? Theme.onPrimary : (cell.disabled ? Theme.withAlpha(Theme.text, 0.28) : Theme.text)
                        font: Theme.font(cell.modelData.picked ? "bodyCompactBold" : "bodyCompact", Ui.sx)
                    }
                    MouseArea {
                        id: area
                        anchors.fill: parent
                        enabled: !cell.disabled
                        onClicked: if (dialog.vm.tap(cell.modelData.date)) AppHaptics.selectionClick()
                    }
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
            text: Loc.cancel
            onClicked: dialog.vm.cancel()
        }
        KitButton {
            objectName: "datePickerOk"
            filled: true
            enabled: dialog.vm.canApply
            text: Loc.ok
            onClicked: dialog.vm.apply()
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One holiday added or changed: its date, an optional name, closed or open, and an open day's
// hours. Save answers true once the holiday passes its checks; Cancel and a tap outside answer
// nothing.
KitDialog {
    id: dialog
    objectName: "holidayDialog"
    required property HolidayDialogViewModel vm
    title: vm.editing ? Loc.tr3("Edit holiday", "編輯假日", "编辑假日") : Loc.tr3("Add holiday", "新增假日", "新增假日")
    panelWidth: Math.min(Ui.w(380), 380 * Ui.sr)

    Connections {
        target: dialog.vm
        function onAccepted() { dialog.answer(true) }
    }

    ColumnLayout {
        width: parent.width
        spacing: Ui.h(Theme.spaceXs)
        Text {
            text: Loc.tr3("Date", "日期", "日期")
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("labelStrong", Ui.sx)
        }
        HolidayDateBox {
            objectName: "holiday-date"
            dateLabel: dialog.vm.dateLabel
            error: dialog.vm.error.length > 0 && dialog.vm.dateLabel.length === 0
            onTapped: dialog.vm.pickDate()
        }
        Text {
            objectName: "holiday-error"
            visible: dialog.vm.error.length > 0
            Layout.fillWidth: true
            text: dialog.vm.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.error
            font: Theme.font("caption", Ui.sx)
        }
    }
    SettingsField {
        objectName: "holiday-name"
        width: parent.width
        label: Loc.tr3("Name (optional)", "名稱（選填）", "名称（选填）")
        placeholder: Loc.tr3("e.g. Christmas Day", "例如：聖誕節", "例如：圣诞节")
        text: dialog.vm.name
        onEdited: t => dialog.vm.setName(t)
        Component.onCompleted: {
            input.maximumLength = 50
            input.inputMethodHints = Qt.ImhNone
        }
    }
    Row {
        spacing: Ui.w(Theme.spaceSm)
        SelectableChip {
            objectName: "holidayClosedChip"
            label: Loc.tr3("Closed", "休息", "休息")
            selected: dialog.vm.closed
            onTapped: dialog.vm.setClosed(true)
        }
        SelectableChip {
            objectName: "holidayOpenChip"
            label: Loc.tr3("Open", "營業", "营业")
            selected: !dialog.vm.closed
            onTapped: dialog.vm.setClosed(false)
        }
    }
    ColumnLayout {
        visible: !dialog.vm.closed
        width: parent.width
        spacing: Ui.h(Theme.spaceXs)
        Text {
            text: Loc.tr3("Open hours", "營業時間", "营业时间")
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("labelStrong", Ui.sx)
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: Ui.w(Theme.spaceSm)
            GlassDropdownMenu {
                objectName: "holiday-open-" + dialog.vm.openMinute
                Layout.fillWidth: true
                compact: true
                initialValue: dialog.vm.openMinute
                entries: dialog.vm.timeEntries(dialog.vm.openMinute)
                onChosen: value => dialog.vm.setOpenMinute(value)
            }
            Text { text: "–"; color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx) }
            GlassDropdownMenu {
                objectName: "holiday-close-" + dialog.vm.closeMinute
                Layout.fillWidth: true
                compact: true
                initialValue: dialog.vm.closeMinute
                entries: dialog.vm.timeEntries(dialog.vm.closeMinute)
                onChosen: value => dialog.vm.setCloseMinute(value)
            }
        }
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        KitButton {
            objectName: "holidayCancel"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: Loc.cancel
            onClicked: dialog.answer(false)
        }
        KitButton {
            objectName: "holiday-save"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            filled: true
            text: Loc.tr3("Save Settings", "儲存設定", "保存设置")
            onClicked: dialog.vm.save()
        }
    }
}

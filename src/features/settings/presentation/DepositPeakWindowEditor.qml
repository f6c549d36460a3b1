pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The peak windows of the deposit rule: one row per window (weekday, start, end, remove) with its
// problem under it, the section's message for the list, and "Add time" with the next free window.
ColumnLayout {
    id: editor
    objectName: "depositPeakEditor"
    required property AppointmentGeneralSettingsViewModel vm
    property string errorText
    readonly property DepositSettingsDraft draft: vm.deposit
    spacing: Ui.h(Theme.spaceSm)

    function issueText(issue) {
        switch (issue) {
        case "endNotAfterStart": return Loc.tr3("End must be after start. For times past midnight, use two rows.", "結束時間必須晚於開始時間。跨越午夜的時段請分成兩列。", "结束时间必须晚于开始时间。跨越午夜的时段请分成两行。")
        case "notOnStep": return Loc.tr3("Use 15-minute steps (:00, :15, :30, :45).", "請使用 15 分鐘為單位（:00、:15、:30、:45）。", "请使用 15 分钟为单位（:00、:15、:30、:45）。")
        case "duplicate": return Loc.tr3("This time is already listed. Remove one of them.", "此時段已列出，請移除其中一個。", "此时段已列出，请移除其中一个。")
        }
        return ""
    }

    Repeater {
        model: editor.draft.windows
        delegate: ColumnLayout {
            id: row
            required property var modelData
            required property int index
            readonly property bool hasIssue: modelData.issue.length > 0
            Layout.fillWidth: true
            spacing: Ui.h(2)
            RowLayout {
                objectName: "depositPeakRow" + row.index
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceSm)
                GlassDropdownMenu {
                    objectName: "depositPeakWeekday" + row.index
                    Layout.preferredWidth: Ui.w(130)
                    compact: true
                    entries: {
                        const out = []
                        for (let d = 1; d <= 7 && Loc.language >= 0; ++d)
                            out.push({ value: d, label: editor.vm.weekdayLabel(d) })
                        return out
                    }
                    initialValue: row.modelData.weekday
                    currentValue: row.modelData.weekday
                    onChosen: value => editor.vm.editWindow("weekday", row.index, value)
                }
                TimePickerChip {
                    objectName: "depositPeakStart" + row.index
                    hour: Math.floor(row.modelData.startMinute / 60) % 24
                    minute: row.modelData.startMinute % 60
                    label: Loc.language >= 0 ? editor.vm.minuteText(row.modelData.startMinute) : ""
                    hasError: row.hasIssue
                    onPicked: (hour, minute) => editor.vm.editWindow("start", row.index, hour, minute)
                }
                KitText { text: "–"; color: Theme.mutedText }
                TimePickerChip {
                    objectName: "depositPeakEnd" + row.index
                    hour: Math.floor(row.modelData.endMinute / 60) % 24
                    minute: row.modelData.endMinute % 60
                    label: Loc.language >= 0 ? editor.vm.minuteText(row.modelData.endMinute) : ""
                    hasError: row.hasIssue
                    onPicked: (hour, minute) => editor.vm.editWindow("end", row.index, hour, minute)
                }
                MenuIconBtn {
                    objectName: "depositPeakRemove" + row.index
                    iconName: "close"
                    tooltip: Loc.tr3("Remove time", "移除時段", "移除时段")
                    onTapped: editor.vm.editWindow("remove", row.index)
                }
                Item { Layout.fillWidth: true }
            }
            Text {
                objectName: "depositPeakIssue" + row.index
                visible: row.hasIssue
                Layout.fillWidth: true
                text: editor.issueText(row.modelData.issue)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.error
                font: Theme.font("caption", Ui.sx)
            }
        }
    }
    Text {
        objectName: "depositPeakError"
        visible: editor.errorText.length > 0
        Layout.fillWidth: true
        text: editor.errorText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.error
        font: Theme.font("caption", Ui.sx)
    }
    KitButton {
        objectName: "depositPeakAdd"
        enabled: editor.draft.canAddWindow
        text: "+  " + Loc.tr3("Add time", "新增時段", "新增时段")
        onClicked: editor.vm.editWindow("add", -1)
    }
    Text {
        visible: !editor.draft.canAddWindow
        Layout.fillWidth: true
        text: Loc.tr3("Every day already has these hours. Change a row's hours to add another time.", "每一天都已有這個時段。請變更某一列的時間，再新增其他時段。", "每一天都已有这个时段。请变更某一行的时间，再新增其他时段。")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One working day: opens and closes, the breaks, and the weekdays it applies to. Save closes when
// the day adds up; Delete closes with the day removed; Cancel or a tap outside with nothing.
KitDialog {
    id: dialog
    objectName: "shiftEditDialog"
    required property ShiftEditorViewModel vm
    title: vm.title
    panelWidth: Math.min(Ui.w(520), 520 * Ui.sr)
    Connections {
        target: dialog.vm
        function onFinished() { dialog.answer(true) }
    }

    component TimeRow: RowLayout {
        id: timeRow
        property string label
        property string value
        property string key
        signal tapped()
        width: parent ? parent.width : 0
        Text {
            Layout.fillWidth: true
            text: timeRow.label
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("bodyMedium", Ui.sx)
        }
        KitButton {
            objectName: "shiftEdit_" + timeRow.key
            text: timeRow.value
            onClicked: timeRow.tapped()
        }
    }

    TimeRow { key: "start"; label: Loc.tr3("Opens", "開店", "开店"); value: dialog.vm.startText; onTapped: dialog.vm.pick("start") }
    TimeRow { key: "end"; label: Loc.tr3("Closes", "關店", "关店"); value: dialog.vm.endText; onTapped: dialog.vm.pick("end") }
    Text {
        visible: dialog.vm.breaks.length > 0
        text: Loc.tr3("Breaks", "休息時段", "休息时段")
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("labelStrong", Ui.sx)
    }
    Repeater {
        model: dialog.vm.breaks
        delegate: RowLayout {
            id: breakRow
            required property var modelData
            required property int index
            width: dialog.availableWidth
            Text {
                Layout.fillWidth: true
                text: breakRow.modelData.label
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("bodyMedium", Ui.sx)
            }
            KitButton {
                objectName: "shiftBreakStart_" + breakRow.index
                text: breakRow.modelData.startText
                onClicked: dialog.vm.pick("breakStart", breakRow.index)
            }
            Text { text: "–"; color: Theme.text; font: Theme.font("bodyMedium", Ui.sx) }
            KitButton {
                objectName: "shiftBreakEnd_" + breakRow.index
                text: breakRow.modelData.endText
                onClicked: dialog.vm.pick("breakEnd", breakRow.index)
            }
            MenuIconBtn {
                objectName: "shiftBreakRemove_" + breakRow.index
                iconName: "close"
                tooltip: Loc.tr3("Remove break", "移除休息", "移除休息")
                onTapped: dialog.vm.removeBreak(breakRow.index)
            }
        }
    }
    KitButton {
        objectName: "shiftAddBreak"
        text: "+  " + Loc.tr3("Add break", "新增休息", "新增休息")
        onClicked: dialog.vm.addBreak()
    }
    Text {
        text: Loc.tr3("Apply to", "套用到", "套用到")
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("labelStrong", Ui.sx)
    }
    Flow {
        width: dialog.availableWidth
        spacing: Ui.w(6)
        Repeater {
            model: dialog.vm.days
            delegate: SelectableChip {
                required property var modelData
                objectName: "shiftDay_" + modelData.weekday
                label: modelData.label
                selected: modelData.selected
                onTapped: dialog.vm.toggleDay(modelData.weekday)
            }
        }
    }
    Text {
        objectName: "shiftEditError"
        visible: dialog.vm.errorText !== ""
        width: dialog.availableWidth
        wrapMode: Text.Wrap
        text: dialog.vm.errorText
        textFormat: Text.PlainText
        color: Theme.error
        font: Theme.font("bodyMedium", Ui.sx)
    }
    RowLayout {
        width: dialog.availableWidth
        spacing: Ui.w(Theme.spaceSm)
        KitButton {
            objectName: "shiftEditDelete"
            visible: dialog.vm.editing
            danger: true
            text: Loc.tr3("Delete", "刪除", "删除")
            onClicked: dialog.vm.remove()
        }
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "shiftEditCancel"
            text: Loc.tr3("Cancel", "取消", "取消")
            onClicked: dialog.answer(undefined)
        }
        KitButton {
            objectName: "shiftEditSave"
            filled: true
            text: Loc.tr3("Save Settings", "儲存設定", "保存设置")
            onClicked: dialog.vm.save()
        }
    }
}

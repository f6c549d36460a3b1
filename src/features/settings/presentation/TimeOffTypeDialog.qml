pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A new time-off or overtime type: its name, colour and effect. Save closes with {name, color,
// effect} (the name trimmed); Cancel or a tap outside with nothing.
KitDialog {
    id: dialog
    objectName: "timeOffTypeDialog"
    title: Loc.tr3("Add Time Off / OT Type", "新增請假/加班類型", "新增请假/加班类型")
    panelWidth: Math.min(Ui.w(460), 460 * Ui.sr)
    // The colours a type may take, the first being the default (given by the screen).
    property var palette: []
    property string color: palette.length > 0 ? palette[0] : ""
    property string effect: "unavailable"
    property string errorText
    onOpened: field.input.forceActiveFocus()

    function save() {
        const name = field.text.trim()
        if (name.length === 0) {
            dialog.errorText = Loc.tr3("Name is required", "名稱不可空白", "名称不可空白")
            return
        }
        dialog.answer({ name: name, color: dialog.color, effect: dialog.effect })
    }

    FormFieldLabel {
        width: parent.width
        label: Loc.tr3("Name", "名稱", "名称")
        gap: 0
        GlassTextField {
            id: field
            objectName: "timeOffTypeName"
            Layout.fillWidth: true
            hintText: Loc.tr3("e.g. Training, Parental", "例如：培訓、育嬰", "例如：培训、育婴")
            input.maximumLength: 50
            errorText: dialog.errorText
            onAccepted: dialog.save()
        }
    }
    FormFieldLabel {
        width: parent.width
        label: Loc.tr3("Colour", "顏色", "颜色")
        gap: 0
        Flow {
            Layout.fillWidth: true
            spacing: Ui.w(10)
            Repeater {
                model: dialog.palette
                delegate: Rectangle {
                    id: swatch
                    required property var modelData
                    objectName: "time_off_color_" + modelData
                    width: Ui.r(32)
                    height: width
                    radius: width / 2
                    color: modelData
                    border.width: dialog.color === modelData ? 3 : 0
                    border.color: Theme.text
                    TapHandler { onTapped: dialog.color = swatch.modelData }
                }
            }
        }
    }
    FormFieldLabel {
        width: parent.width
        label: Loc.tr3("Effect", "作用", "作用")
        gap: 0
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Ui.h(6)
            OptionRow {
                objectName: "timeOffTypeUnavailable"
                Layout.fillWidth: true
                label: Loc.tr3("Blocks availability (time off)", "扣時數（請假）", "扣时数（请假）")
                selected: dialog.effect === "unavailable"
                onTapped: dialog.effect = "unavailable"
            }
            OptionRow {
                objectName: "timeOffTypeAvailable"
                Layout.fillWidth: true
                label: Loc.tr3("Adds availability (overtime)", "加時數（加班）", "加时数（加班）")
                selected: dialog.effect === "available"
                onTapped: dialog.effect = "available"
            }
        }
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "timeOffTypeCancel"
            text: Loc.tr3("Cancel", "取消", "取消")
            onClicked: dialog.answer(undefined)
        }
        KitButton {
            objectName: "timeOffTypeSave"
            filled: true
            text: Loc.tr3("Save Settings", "儲存設定", "保存设置")
            onClicked: dialog.save()
        }
    }
}

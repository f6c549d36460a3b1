pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The deposit staff: one row per active staff member, ticked when bookings with them take a
// deposit. Confirm writes each changed flag at once; while it saves the dialog stays open.
KitDialog {
    id: dialog
    objectName: "depositStaffPicker"
    required property AppointmentGeneralSettingsViewModel vm
    title: Loc.tr3("Choose deposit staff", "選擇需收定金的員工", "选择需收定金的员工")
    dismissible: !vm.pickerSaving
    panelWidth: Math.min(Ui.w(520), 520 * Ui.sr)
    onDismissed: vm.closePicker()
    Connections {
        target: dialog.vm
        function onChanged() {
            if (dialog.vm && !dialog.vm.pickerOpen)
                dialog.answer(undefined)
        }
    }

    KitText {
        width: parent.width
        wrapMode: Text.Wrap
        color: Theme.mutedText
        text: Loc.tr3("Bookings with the ticked staff take a deposit. Confirm saves it to each staff member right away; it is the same switch as on their Edit Staff page.",
                      "與勾選員工的預約需收定金。按下確認後會立即儲存到每位員工；這與其編輯員工頁面上的開關相同。",
                      "与勾选员工的预约需收定金。按下确认后会立即保存到每位员工；这与其编辑员工页面上的开关相同。")
    }
    Text {
        objectName: "depositStaffPickerError"
        width: parent.width
        visible: dialog.vm.pickerState === "error"
        text: Loc.tr3("Couldn't load the staff list. Please try again.", "無法載入員工名單，請再試一次。", "无法加载员工名单，请再试一次。")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.error
        font: Theme.font("bodyMedium", Ui.sx)
    }
    SettingsState {
        width: parent.width
        visible: dialog.vm.pickerState === "loading"
        loading: true
    }
    KitText {
        width: parent.width
        visible: dialog.vm.pickerState === "empty"
        color: Theme.mutedText
        text: Loc.tr3("No staff available", "沒有可選的員工", "没有可选的员工")
    }
    Column {
        width: parent.width
        visible: dialog.vm.pickerState === "rows"
        spacing: Ui.h(4)
        Repeater {
            model: dialog.vm.pickerRows
            delegate: Rectangle {
                id: pickRow
                required property var modelData
                objectName: "depositStaffPickerRow-" + modelData.id
                width: parent ? parent.width : 0
                height: Math.max(Ui.h(48), rowLayout.implicitHeight + Ui.h(8))
                radius: Ui.r(Theme.radiusMd)
                color: Theme.withAlpha(Theme.accent, modelData.ticked ? 0.10 : 0)
                RowLayout {
                    id: rowLayout
                    anchors.fill: parent
                    anchors.leftMargin: Ui.w(8)
                    anchors.rightMargin: Ui.w(8)
                    spacing: Ui.w(Theme.spaceMd)
                    AppIcon { name: pickRow.modelData.ticked ? "checkbox-on" : "checkbox-off"; size: Ui.r(22); color: pickRow.modelData.ticked ? Theme.accent : Theme.mutedText; layer.enabled: true }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        KitText { Layout.fillWidth: true; text: pickRow.modelData.name; font.bold: pickRow.modelData.ticked }
                        KitText { Layout.fillWidth: true; visible: pickRow.modelData.roleName.length > 0; text: pickRow.modelData.roleName; textStyle: "caption"; color: Theme.mutedText }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !dialog.vm.pickerSaving
                    onClicked: dialog.vm.togglePickerRow(pickRow.modelData.id)
                }
            }
        }
    }
    Text {
        objectName: "depositStaffPickerMessage"
        width: parent.width
        visible: text.length > 0
        text: dialog.vm.pickerMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.error
        font: Theme.font("bodyMedium", Ui.sx)
    }
    DialogActionsRow {
        width: parent.width
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        secondaryName: "depositStaffPickerCancel"
        secondaryEnabled: !dialog.vm.pickerSaving
        primaryLabel: dialog.vm.pickerSaving ? Loc.tr3("Saving…", "儲存中…", "保存中…") : Loc.tr3("Confirm", "確認", "确认")
        primaryName: "depositStaffPickerConfirm"
        primaryEnabled: dialog.vm.pickerChanged && !dialog.vm.pickerSaving
        onSecondaryClicked: dialog.vm.closePicker()
        onPrimaryClicked: dialog.vm.confirmPicker()
    }
}

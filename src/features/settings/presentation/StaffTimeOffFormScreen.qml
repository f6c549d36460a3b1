pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One time-off or extra-hours entry: its type, start, end and note. Save closes with the entry
// once it is checked (a blocking entry on booked appointments asks first); back with nothing.
KitDialog {
    id: dialog
    objectName: "staffTimeOffForm"
    required property StaffTimeOffFormViewModel vm
    title: ""
    dismissible: false
    panelWidth: Math.min(Ui.w(620), 620 * Ui.sr)
    Connections {
        target: dialog.vm
        function onFinished() { dialog.answer(true) }
    }

    RowLayout {
        width: dialog.availableWidth
        spacing: Ui.w(Theme.spaceMd)
        MenuIconBtn {
            objectName: "timeOffFormBack"
            iconName: "arrow-back"
            tooltip: Loc.tr3("Back", "返回", "返回")
            onTapped: dialog.answer(undefined)
        }
        Text {
            Layout.fillWidth: true
            text: Loc.tr3("Add Time Off / OT", "新增請假/加班", "新增请假/加班")
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("heading", Ui.sx)
        }
        SettingsSaveIconButton {
            objectName: "timeOffFormSave"
            tooltip: Loc.tr3("Save", "儲存", "保存")
            saving: dialog.vm.busy
            onActivated: dialog.vm.submit()
        }
    }
    FormCard {
        width: dialog.availableWidth
        title: Loc.tr3("Add Time Off / OT", "新增請假/加班", "新增请假/加班")
        iconName: "calendar"
        FormFieldLabel {
            Layout.fillWidth: true
            label: Loc.tr3("Type", "類型", "类型")
            gap: 0
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Ui.h(6)
                Rectangle {
                    visible: dialog.vm.typesState === "loading"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 3
                    color: Theme.withAlpha(Theme.accent, 0.4)
                }
                Text {
                    visible: dialog.vm.typesState === "error"
                    text: dialog.vm.typesError
                    textFormat: Text.PlainText
                    color: Theme.error
                    font: Theme.font("bodyMedium", Ui.sx)
                }
                Repeater {
                    model: dialog.vm.groups
                    delegate: ColumnLayout {
                        id: group
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: Ui.h(4)
                        Text {
                            text: group.modelData.title
                            textFormat: Text.PlainText
                            color: Theme.mutedText
                            font: Theme.font("labelMedium", Ui.sx)
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: Ui.w(6)
                            Repeater {
                                model: group.modelData.types
                                delegate: Rectangle {
                                    id: chip
                                    required property var modelData
                                    objectName: "timeOffFormType_" + modelData.name
                                    width: chipRow.implicitWidth + Ui.w(24)
                                    height: Ui.h(36)
                                    radius: height / 2
                                    color: modelData.selected ? Theme.withAlpha(modelData.color, 0.18) : Theme.clear
                                    border.width: modelData.selected ? 2 : 1
                                    border.color: modelData.selected ? modelData.color : Theme.withAlpha(Theme.text, 0.15)
                                    Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 180 } }
                                    Row {
                                        id: chipRow
                                        anchors.centerIn: parent
                                        spacing: Ui.w(6)
                                        Rectangle {
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: Ui.r(10)
                                            height: width
                                            radius: width / 2
                                            color: chip.modelData.color
                                        }
                                        Text {
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: chip.modelData.label
                                            textFormat: Text.PlainText
                                            color: Theme.text
                                            font: Theme.font(chip.modelData.selected ? "labelStrong" : "labelMedium", Ui.sx)
                                        }
                                    }
                                    TapHandler { onTapped: dialog.vm.selectType(chip.modelData.name) }
                                }
                            }
                        }
                    }
                }
                Text {
                    visible: dialog.vm.addsHours
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: Loc.tr3("This adds extra available hours instead of blocking time.", "這會增加可用時數，不會扣時數。",
                                  "这会增加可用时数，不会扣时数。")
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: Ui.w(Theme.spaceMd)
            Repeater {
                model: [
                    { key: "start", label: Loc.tr3("Start", "開始", "开始"), value: dialog.vm.startText },
                    { key: "end", label: Loc.tr3("End", "結束", "结束"), value: dialog.vm.endText }
                ]
                delegate: FormFieldLabel {
                    id: field
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: modelData.label
                    gap: 0
                    KitButton {
                        objectName: "timeOffForm_" + field.modelData.key
                        Layout.fillWidth: true
                        text: field.modelData.value
                        onClicked: dialog.vm.pick(field.modelData.key)
                    }
                }
            }
        }
        FormFieldLabel {
            Layout.fillWidth: true
            label: Loc.tr3("Note (optional)", "備註（選填）", "备注（选填）")
            gap: 0
            GlassTextField {
                objectName: "timeOffFormNote"
                Layout.fillWidth: true
                text: dialog.vm.note
                onEdited: (value) => dialog.vm.note = value
            }
        }
    }
}

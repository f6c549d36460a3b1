pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The time-off tab: the active staff on the left, the chosen member's entries on the right with
// the add button and a delete button per entry.
RowLayout {
    id: pane
    required property StaffTimeOffPaneViewModel vm
    spacing: Ui.w(Theme.spaceLg)

    ColumnLayout {
        Layout.preferredWidth: Ui.w(240)
        Layout.maximumWidth: Ui.w(240)
        Layout.alignment: Qt.AlignTop
        spacing: Ui.h(6)
        Repeater {
            model: pane.vm.staff
            delegate: Rectangle {
                id: member
                required property var modelData
                objectName: "timeOffStaff_" + modelData.id
                Layout.fillWidth: true
                Layout.preferredHeight: Ui.h(52)
                radius: Ui.r(10)
                color: modelData.selected ? Theme.withAlpha(Theme.accent, 0.12) : Theme.cardSurface
                border.width: 1
                border.color: modelData.selected ? Theme.withAlpha(Theme.accent, 0.5) : Theme.withAlpha(Theme.text, 0.08)
                Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 150 } }
                Rectangle {
                    visible: member.modelData.selected
                    width: Ui.w(4)
                    height: parent.height - Ui.h(16)
                    anchors.verticalCenter: parent.verticalCenter
                    radius: width / 2
                    color: Theme.accent
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Ui.w(14)
                    anchors.rightMargin: Ui.w(10)
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            Layout.fillWidth: true
                            text: member.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: member.modelData.selected ? Theme.accent : Theme.text
                            font: Theme.font("bodyStrong", Ui.sx)
                        }
                        Text {
                            objectName: "timeOffNoShifts_" + member.modelData.id
                            visible: !member.modelData.hasShifts
                            text: Loc.tr3("No shifts", "尚未排班", "尚未排班")
                            textFormat: Text.PlainText
                            color: Theme.mutedText
                            font: Theme.font("labelMedium", Ui.sx)
                        }
                    }
                    AppIcon { visible: member.modelData.hasShifts; name: "calendar"; size: Ui.r(16); color: Theme.accent }
                    AppIcon { name: "chevron-right"; size: Ui.r(16); color: Theme.mutedText }
                }
                TapHandler { onTapped: pane.vm.select(member.modelData.id) }
            }
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: Ui.h(Theme.spaceSm)
        KitButton {
            objectName: "timeOffAdd"
            Layout.alignment: Qt.AlignRight
            text: "+  " + Loc.tr3("Add Time Off / OT", "新增請假/加班", "新增请假/加班")
            onClicked: pane.vm.add()
        }
        SettingsState {
            Layout.fillWidth: true
            visible: pane.vm.entriesState === "loading" || pane.vm.entriesState === "error"
            loading: pane.vm.entriesState === "loading"
            error: pane.vm.entriesState === "error" ? pane.vm.entriesError : undefined
        }
        Text {
            visible: pane.vm.entriesState === "empty"
            Layout.alignment: Qt.AlignHCenter
            text: Loc.tr3("Add Time Off / OT", "新增請假/加班", "新增请假/加班")
            textFormat: Text.PlainText
            color: Theme.hintText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Repeater {
            model: pane.vm.entriesState === "rows" ? pane.vm.entries : []
            delegate: SettingsCard {
                id: entry
                required property var modelData
                objectName: "timeOffEntry_" + modelData.id
                Layout.fillWidth: true
                padding: Ui.r(12)
                RowLayout {
                    width: parent.width
                    spacing: Ui.w(Theme.spaceSm)
                    Rectangle {
                        Layout.preferredWidth: Ui.r(10)
                        Layout.preferredHeight: Ui.r(10)
                        radius: width / 2
                        color: entry.modelData.color !== "" ? entry.modelData.color : Theme.accent
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Ui.h(2)
                        Text {
                            Layout.fillWidth: true
                            text: entry.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.text
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                        Text {
                            visible: entry.modelData.note !== ""
                            Layout.fillWidth: true
                            text: entry.modelData.note
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.mutedText
                            font: Theme.font("labelMedium", Ui.sx)
                        }
                    }
                    MenuIconBtn {
                        objectName: "timeOffDelete_" + entry.modelData.id
                        iconName: "trash"
                        tone: Theme.error
                        tooltip: Loc.tr3("Delete", "刪除", "删除")
                        onTapped: pane.vm.remove(entry.modelData.id)
                    }
                }
            }
        }
    }
}

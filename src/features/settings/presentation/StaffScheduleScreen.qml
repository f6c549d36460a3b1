pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The staff schedule: the weekly matrix, a row per active member and a column per weekday from
// Sunday. A cell opens the shift editor; a row's menu copies or clears its week.
SettingsScaffold {
    id: screen
    objectName: "staffScheduleScreen"
    required property ScheduleMatrixViewModel vm
    required property StaffTimeOffPaneViewModel timeOff
    property string tab: "weekly"
    title: Loc.tr3("Staff Schedule", "員工排班", "员工排班")
    subtitle: Loc.tr3("Set recurring weekly shifts and one-off time off", "設定每週固定班別與請假/加班", "设置每周固定班别与请假/加班")
    backShown: true
    readonly property real nameWidth: Ui.w(200)
    readonly property real menuWidth: Ui.w(48)
    // Worked out once for the whole matrix, not in each of its cells.
    readonly property real cellHeight: Ui.h(56)
    readonly property real cellRadius: Ui.r(10)
    readonly property font cellFont: Theme.font("labelStrong", Ui.sx)
    readonly property font breakFont: Theme.font("labelMedium", Ui.sx)
    readonly property color workingFill: Theme.withAlpha(Theme.accent, Theme.dark ? 0.2 : 0.12)
    readonly property color offFill: Theme.withAlpha(Theme.text, 0.03)
    readonly property color workingBorder: Theme.withAlpha(Theme.accent, 0.35)
    readonly property color offBorder: Theme.withAlpha(Theme.text, 0.08)

    RowLayout {
        Layout.fillWidth: true
        spacing: Ui.w(Theme.spaceSm)
        Repeater {
            model: [
                { key: "weekly", label: Loc.tr3("Weekly", "週班", "周班") },
                { key: "timeOff", label: Loc.tr3("Time Off / OT", "請假/加班", "请假/加班") }
            ]
            delegate: SelectableChip {
                required property var modelData
                objectName: "scheduleTab_" + modelData.key
                label: modelData.label
                selected: screen.tab === modelData.key
                onTapped: screen.tab = modelData.key
            }
        }
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "scheduleWorkedHours"
            border.width: 0
            text: Loc.tr3("Worked hours report", "工時報表", "工时报表")
            onClicked: if (screen.router) screen.router.go("/reports?section=attendance")
        }
    }
    // Empty, and reading nothing, until the tab is first shown.
    StaffTimeOffPane {
        objectName: "scheduleTimeOff"
        Layout.fillWidth: true
        visible: screen.tab === "timeOff"
        vm: screen.timeOff
    }
    onTabChanged: if (tab === "timeOff") screen.timeOff.start()
    SettingsState {
        objectName: "scheduleState"
        Layout.fillWidth: true
        visible: screen.tab === "weekly" && screen.vm.listState !== "rows"
        loading: screen.vm.listState === "loading"
        error: screen.vm.listState === "error" ? screen.vm.errorText : undefined
        iconName: "people"
        title: Loc.tr3("No staff yet", "尚無員工", "尚无员工")
    }
    ColumnLayout {
        objectName: "scheduleMatrix"
        visible: screen.tab === "weekly" && screen.vm.listState === "rows"
        Layout.fillWidth: true
        spacing: Ui.h(6)
        RowLayout {
            Layout.fillWidth: true
            spacing: Ui.w(4)
            Item { Layout.preferredWidth: screen.nameWidth; Layout.preferredHeight: 1 }
            Repeater {
                model: screen.vm.headings
                delegate: Text {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData.label
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("labelStrong", Ui.sx)
                }
            }
            Item { Layout.preferredWidth: screen.menuWidth; Layout.preferredHeight: 1 }
        }
        Repeater {
            model: screen.vm.rows
            delegate: RowLayout {
                id: staffRow
                required property var modelData
                Layout.fillWidth: true
                spacing: Ui.w(4)
                ColumnLayout {
                    Layout.preferredWidth: screen.nameWidth
                    Layout.maximumWidth: screen.nameWidth
                    spacing: Ui.h(2)
                    Text {
                        Layout.fillWidth: true
                        text: staffRow.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font: Theme.font("bodyStrong", Ui.sx)
                    }
                    Text {
                        objectName: "scheduleSubtitle_" + staffRow.modelData.id
                        Layout.fillWidth: true
                        text: staffRow.modelData.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.mutedText
                        font: Theme.font("labelMedium", Ui.sx)
                    }
                }
                // The week's cells, with one tap handler for all of them: a tap opens the cell under it.
                Item {
                    id: week
                    Layout.fillWidth: true
                    Layout.preferredHeight: screen.cellHeight
                    readonly property real gap: Ui.w(4)
                    RowLayout {
                        anchors.fill: parent
                        spacing: week.gap
                        Repeater {
                            model: staffRow.modelData.cells
                            delegate: Rectangle {
                                id: cell
                                required property var modelData
                                objectName: "scheduleCell_" + staffRow.modelData.id + "_" + modelData.weekday
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                Layout.fillHeight: true
                                radius: screen.cellRadius
                                color: modelData.working ? screen.workingFill : screen.offFill
                                border.width: 1
                                border.color: modelData.working ? screen.workingBorder : screen.offBorder
                                Text {
                                    id: shiftText
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    anchors.verticalCenter: parent.verticalCenter
                                    anchors.verticalCenterOffset: breaksText.visible ? -breaksText.height / 2 : 0
                                    text: cell.modelData.text
                                    textFormat: Text.PlainText
                                    color: cell.modelData.working ? Theme.text : Theme.hintText
                                    font: screen.cellFont
                                }
                                Text {
                                    id: breaksText
                                    objectName: "scheduleBreaks_" + staffRow.modelData.id + "_" + cell.modelData.weekday
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    anchors.top: shiftText.bottom
                                    visible: cell.modelData.breakText !== ""
                                    text: cell.modelData.breakText
                                    textFormat: Text.PlainText
                                    color: Theme.mutedText
                                    font: screen.breakFont
                                }
                            }
                        }
                    }
                    TapHandler {
                        onTapped: (point) => {
                            const cells = staffRow.modelData.cells
                            const step = (week.width + week.gap) / cells.length
                            const index = Math.min(cells.length - 1, Math.max(0, Math.floor(point.position.x / step)))
                            screen.vm.editCell(staffRow.modelData.id, cells[index].weekday)
                        }
                    }
                }
                MenuIconBtn {
                    objectName: "scheduleMenu_" + staffRow.modelData.id
                    Layout.preferredWidth: screen.menuWidth
                    iconName: "more-vert"
                    tooltip: Loc.tr3("More", "更多", "更多")
                    onTapped: screen.vm.rowMenu(staffRow.modelData.id)
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The time the staff worked inside the range with their shifts, by hours or by name. A line unfolds
// the member's clock entries below it; several lines may be unfolded at once.
Column {
    id: section
    required property AttendanceSectionModel vm
    width: parent ? parent.width : implicitWidth
    spacing: Ui.h(16)

    ReportSectionHeader {
        objectName: "attendanceHeader"
        title: Loc.tr3("Worked Hours", "工時", "工时")
        icon: "clock"
        canPrint: section.vm.state === "ready" && section.vm.rows.length > 0
        canExport: section.vm.state === "ready" && section.vm.rows.length > 0
        onPrint: section.vm.print()
        onExportCsv: section.vm.exportCsv()
        SegmentedTabs {
            visible: section.vm.state === "ready"
            segments: [
                { "value": "hours", "label": Loc.tr3("Total", "總工時", "总工时") },
                { "value": "name", "label": Loc.tr3("Staff", "員工", "员工") }
            ]
            selected: section.vm.sortKey
            onPicked: (value) => section.vm.setSortKey(value)
        }
    }

    ReportSectionStates {
        figures: section.vm
        Column {
            width: section.width
            spacing: Ui.h(8)
            ReportEmptyState { visible: section.vm.rows.length === 0; width: parent.width }
            Text {
                visible: section.vm.rows.length > 0
                width: parent.width
                wrapMode: Text.Wrap
                text: Loc.tr3("Hours reflect only the selected date range. A shift spanning midnight shows its full duration in Time Clock.",
                              "此工時僅計算所選日期範圍內的部分；跨日班次的完整時長請見 Time Clock。",
                              "此工时仅计算所选日期范围内的部分；跨日班次的完整时长请见 Time Clock。")
                color: Theme.reportMuted
                font: Theme.font("fineprint", Ui.sx)
            }
            ReportGlassCard {
                visible: section.vm.rows.length > 0
                width: parent.width
                Column {
                    id: table
                    width: parent.width
                    ReportCells {
                        header: true
                        x: Ui.w(12) + Ui.r(40)
                        width: table.width - x - Ui.w(12) - Ui.w(24)
                        cells: [
                            { "text": Loc.tr3("Staff", "員工", "员工"), "align": "left", "flex": 3 },
                            { "text": Loc.tr3("Total", "總工時", "总工时"), "align": "right", "flex": 2 },
                            { "text": Loc.tr3("Shifts", "班次", "班次"), "align": "right", "flex": 1 }
                        ]
                    }
                    Rectangle { width: table.width; height: 1; color: Theme.reportHairline }
                    Repeater {
                        model: section.vm.rows
                        delegate: Column {
                            id: entry
                            required property var modelData
                            required property int index
                            width: table.width
                            Rectangle {
                                id: line
                                objectName: "attendanceRow-" + entry.index
                                width: table.width
                                height: cells.implicitHeight
                                color: entry.index === 0 ? Theme.withAlpha(Theme.accent, 0.04) : Theme.clear
                                Rectangle { visible: entry.index === 0; width: Ui.w(3); height: parent.height; color: Theme.withAlpha(Theme.accent, 0.6) }
                                ReportInitialAvatar {
                                    x: Ui.w(12)
                                    anchors.verticalCenter: parent.verticalCenter
                                    initial: entry.modelData.initial
                                    highlighted: entry.index === 0
                                }
                                ReportCells {
                                    id: cells
                                    x: Ui.w(12) + Ui.r(40)
                                    width: parent.width - x - Ui.w(12) - Ui.w(24)
                                    cells: [
                                        { "text": entry.modelData.name, "align": "left", "flex": 3, "strong": true },
                                        { "text": entry.modelData.total, "align": "right", "flex": 2, "strong": true },
                                        { "text": entry.modelData.shifts, "align": "right", "flex": 1 }
                                    ]
                                }
                                AppIcon {
                                    anchors.right: parent.right
                                    anchors.rightMargin: Ui.w(8)
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "chevron-right"
                                    size: Ui.r(16)
                                    color: Theme.reportMuted
                                    rotation: entry.modelData.expanded ? 90 : 0
                                    Behavior on rotation { enabled: Theme.animateChanges; NumberAnimation { duration: 180 } }
                                }
                                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: section.vm.toggle(entry.modelData.staffId) }
                            }
                            AttendanceDetailPane {
                                visible: entry.modelData.expanded
                                width: table.width
                                objectName: "attendancePane-" + entry.modelData.staffId
                                info: entry.modelData.pane ? entry.modelData.pane : ({})
                                isLast: entry.modelData.last
                                onRetry: section.vm.retryPane(entry.modelData.staffId)
                            }
                            Rectangle {
                                visible: !entry.modelData.last || entry.modelData.expanded
                                width: table.width
                                height: 1
                                color: Theme.reportHairline
                            }
                        }
                    }
                }
            }
        }
    }
}

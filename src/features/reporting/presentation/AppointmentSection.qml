pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// How the range's appointments ended: four key figures, the funnel of scheduled, checked-in and
// completed appointments against the total, and the count of each status.
Column {
    id: section
    required property AppointmentSectionModel vm
    width: parent ? parent.width : implicitWidth
    spacing: Ui.h(16)

    ReportSectionHeader {
        objectName: "appointmentsHeader"
        title: Loc.tr3("Appointments", "預約分析", "预约分析")
        icon: "calendar"
        canPrint: section.vm.hasValue
        canExport: section.vm.hasValue
        onPrint: section.vm.print()
        onExportCsv: section.vm.exportCsv()
    }

    ReportSectionStates {
        figures: section.vm
        Column {
            width: section.width
            spacing: Ui.h(16)
            KpiTileGrid { width: parent.width; tiles: section.vm.tiles; tileColumns: 4 }
            ReportGlassCard {
                width: parent.width
                cornerRadius: 14
                inset: Ui.r(16)
                Column {
                    width: parent.width
                    spacing: Ui.h(6)
                    Text {
                        text: Loc.tr3("Funnel", "漏斗", "漏斗").toUpperCase()
                        color: Theme.reportMuted
                        font: Theme.font("reportTileLabel", Ui.sx)
                    }
                    Repeater {
                        model: section.vm.funnel
                        delegate: Item {
                            id: bar
                            required property var modelData
                            required property int index
                            width: parent ? parent.width : 0
                            height: Math.max(Ui.h(20), count.implicitHeight)
                            readonly property color tone: modelData.tone === "completed" ? Theme.reportPositive
                                                       : Theme.withAlpha(Theme.accent, modelData.tone === "checkedIn" ? 0.6 : 0.4)
                            Text {
                                width: Ui.w(96)
                                anchors.verticalCenter: parent.verticalCenter
                                text: bar.modelData.label
                                elide: Text.ElideRight
                                color: Theme.reportMuted
                                font: Theme.font("captionStrong", Ui.sx)
                            }
                            Rectangle {
                                id: track
                                objectName: "funnelTrack-" + bar.index
                                x: Ui.w(96) + Ui.w(8)
                                width: bar.width - x - Ui.w(8) - Ui.w(80)
                                height: Ui.h(14)
                                anchors.verticalCenter: parent.verticalCenter
                                radius: Ui.r(4)
                                color: Theme.reportPlaceholder
                                clip: true
                                Rectangle {
                                    objectName: "funnelFill-" + bar.index
                                    width: track.width * bar.modelData.share
                                    height: parent.height
                                    radius: parent.radius
                                    gradient: Gradient {
                                        GradientStop { position: 0; color: bar.tone }
                                        GradientStop { position: 1; color: Theme.withAlpha(bar.tone, 0.75) }
                                    }
                                    Rectangle { width: parent.width; height: Ui.h(4); radius: parent.radius; color: Theme.withAlpha(Theme.reportCardFill, 0.25) }
                                }
                            }
                            Text {
                                id: count
                                objectName: "funnelText-" + bar.index
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: Ui.w(80)
                                horizontalAlignment: Text.AlignRight
                                text: bar.modelData.text
                                color: Theme.reportInk
                                font: Theme.font("bodyStrong", Ui.sx)
                            }
                        }
                    }
                }
            }
            ReportGlassCard {
                width: parent.width
                Column {
                    id: statusTable
                    x: Ui.w(16)
                    width: parent.width - 2 * Ui.w(16)
                    ReportCells {
                        header: true
                        cells: [
                            { "text": Loc.tr3("Status", "狀態", "状态"), "align": "left", "flex": 3 },
                            { "text": Loc.tr3("Count", "筆數", "笔数"), "align": "right", "flex": 1 }
                        ]
                    }
                    Rectangle { width: statusTable.width; height: 1; color: Theme.reportHairline }
                    Repeater {
                        model: section.vm.statuses
                        delegate: Column {
                            id: status
                            required property var modelData
                            required property int index
                            width: statusTable.width
                            ReportCells {
                                cells: [
                                    { "text": status.modelData.label, "align": "left", "flex": 3 },
                                    { "text": status.modelData.count, "align": "right", "flex": 1, "strong": true }
                                ]
                            }
                            Rectangle { visible: status.index < 4; width: parent.width; height: 1; color: Theme.reportHairline }
                        }
                    }
                }
            }
        }
    }
}

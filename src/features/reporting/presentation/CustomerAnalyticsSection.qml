pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// How many customers were new and how many came back, and the top customers by the period's spend or
// by lifetime value, sorted by spend or by last visit.
Column {
    id: section
    required property CustomerSectionModel vm
    width: parent ? parent.width : implicitWidth
    spacing: Ui.h(16)
    readonly property bool ltv: vm.tab === "ltv"

    component SortHeader: Item {
        id: sortHeader
        required property CustomerSectionModel model
        property string label
        property string key
        readonly property bool current: model.sortColumn === key
        implicitHeight: Ui.h(30)
        Row {
            anchors.right: parent.right
            anchors.rightMargin: Ui.w(4)
            anchors.verticalCenter: parent.verticalCenter
            spacing: Ui.w(2)
            Text {
                text: sortHeader.label.toUpperCase()
                color: sortHeader.current ? Theme.accent : Theme.reportMuted
                font: Theme.font(sortHeader.current ? "captionBold" : "reportTileLabel", Ui.sx)
            }
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: sortHeader.current && sortHeader.model.ascending ? "chevron-up" : "chevron-down"
                size: Ui.r(12)
                color: sortHeader.current ? Theme.accent : Theme.reportMuted
            }
        }
        MouseArea { objectName: "customerSort-" + sortHeader.key; anchors.fill: parent; onClicked: sortHeader.model.toggleSort(sortHeader.key) }
    }

    ReportSectionHeader {
        objectName: "customersHeader"
        title: Loc.tr3("Customers", "顧客分析", "顾客分析")
        icon: "people"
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
            KpiTileGrid { width: parent.width; tiles: section.vm.tiles; tileColumns: 2 }
            SegmentedTabs {
                segments: [
                    { "value": "period", "label": Loc.tr3("Period Spend", "區間消費", "区间消费") },
                    { "value": "ltv", "label": Loc.tr3("All-time LTV", "終身價值", "终身价值") }
                ]
                selected: section.vm.tab
                onPicked: (value) => section.vm.setTab(value)
            }
            // A change of view slides the new table in.
            ReportTabSwitch {
                objectName: "customerTabContent"
                tab: section.vm.tab
                Column {
                    width: parent.width
                    ReportEmptyState { visible: section.vm.rows.length === 0; width: parent.width }
                    ReportGlassCard {
                        visible: section.vm.rows.length > 0
                        width: parent.width
                        Column {
                            id: table
                            x: Ui.w(16)
                            width: parent.width - 2 * Ui.w(16)
                            readonly property real lead: Ui.r(32) + Ui.w(8)
                            readonly property real unit: (width - lead) / 10
                            Row {
                                x: table.lead
                                ReportCells {
                                    header: true
                                    width: table.unit * 4
                                    cells: [{ "text": Loc.tr3("Customer", "顧客", "顾客"), "align": "left", "flex": 1 }]
                                }
                                SortHeader {
                                    model: section.vm
                                    width: table.unit * 2
                                    key: "spend"
                                    label: section.ltv ? Loc.tr3("Lifetime Spend", "累計消費", "累计消费") : Loc.tr3("Period Spend", "區間消費", "区间消费")
                                }
                                ReportCells {
                                    header: true
                                    width: table.unit * 2
                                    cells: [{ "text": section.ltv ? Loc.tr3("Total Visits", "累計到訪", "累计到访") : Loc.tr3("Visits", "到訪次數", "到访次数"),
                                              "align": "center", "flex": 1 }]
                                }
                                SortHeader { model: section.vm; width: table.unit * 2; key: "lastVisit"; label: Loc.tr3("Last Visit", "最後到訪", "最后到访") }
                            }
                            Rectangle { width: table.width; height: 1; color: Theme.reportHairline }
                            Repeater {
                                model: section.vm.rows
                                delegate: Item {
                                    id: customer
                                    required property var modelData
                                    required property int index
                                    objectName: "customerRow-" + index
                                    width: table.width
                                    height: Math.max(Ui.h(44), cells.implicitHeight)
                                    ReportInitialAvatar { anchors.verticalCenter: parent.verticalCenter; initial: customer.modelData.initial }
                                    ReportCells {
                                        id: cells
                                        x: table.lead
                                        width: table.width - table.lead
                                        anchors.verticalCenter: parent.verticalCenter
                                        cells: [
                                            { "text": customer.modelData.name, "align": "left", "flex": 4 },
                                            { "text": customer.modelData.spend, "align": "right", "flex": 2, "strong": true },
                                            { "text": customer.modelData.visits, "align": "center", "flex": 2 },
                                            { "text": customer.modelData.lastVisit, "align": "right", "flex": 2 }
                                        ]
                                    }
                                    Rectangle {
                                        visible: customer.index < section.vm.rows.length - 1
                                        anchors.bottom: parent.bottom
                                        width: parent.width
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
    }
}

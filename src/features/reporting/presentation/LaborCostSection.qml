pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// What each staff member cost the store against what they brought in: hours, rate, the cost of the
// hours, commission, total cost, revenue and margin, with one total line.
Column {
    id: section
    required property LaborCostSectionModel vm
    width: parent ? parent.width : implicitWidth
    spacing: Ui.h(16)

    function line(name, row, bold) {
        return [
            { "text": name, "align": "left", "flex": 3, "bold": bold, "strong": !bold },
            { "text": row.hours, "align": "right", "flex": 2, "bold": bold },
            { "text": bold ? "" : row.rate, "align": "right", "flex": 2, "bold": bold },
            { "text": row.timeCost, "align": "right", "flex": 2, "bold": bold },
            { "text": row.commission, "align": "right", "flex": 2, "bold": bold },
            { "text": row.totalCost, "align": "right", "flex": 2, "bold": bold, "strong": true },
            { "text": row.revenue, "align": "right", "flex": 2, "bold": bold },
            { "text": row.margin, "align": "right", "flex": 2, "bold": bold, "strong": true,
              "tone": row.marginNegative ? "negative" : "" }
        ]
    }

    ReportSectionHeader {
        objectName: "laborCostHeader"
        title: Loc.tr3("Labor Cost", "人力成本", "人力成本")
        icon: "money"
        canPrint: section.vm.state === "ready" && section.vm.rows.length > 0
        canExport: section.vm.state === "ready" && section.vm.rows.length > 0
        onPrint: section.vm.print()
        onExportCsv: section.vm.exportCsv()
    }

    ReportSectionStates {
        figures: section.vm
        Column {
            width: section.width
            ReportEmptyState { visible: section.vm.rows.length === 0; width: parent.width }
            ReportGlassCard {
                visible: section.vm.rows.length > 0
                width: parent.width
                Column {
                    id: table
                    x: Ui.w(12)
                    width: parent.width - 2 * Ui.w(12)
                    ReportCells {
                        header: true
                        cells: [
                            { "text": Loc.tr3("Staff", "員工", "员工"), "align": "left", "flex": 3 },
                            { "text": Loc.tr3("Hours", "工時", "工时"), "align": "right", "flex": 2 },
                            { "text": Loc.tr3("Rate/hr", "時薪", "时薪"), "align": "right", "flex": 2 },
                            { "text": Loc.tr3("Time cost", "時薪成本", "时薪成本"), "align": "right", "flex": 2 },
                            { "text": Loc.tr3("Commission", "抽成", "抽成"), "align": "right", "flex": 2 },
                            { "text": Loc.tr3("Total cost", "總成本", "总成本"), "align": "right", "flex": 2 },
                            { "text": Loc.tr3("Revenue", "營收", "营收"), "align": "right", "flex": 2 },
                            { "text": Loc.tr3("Margin", "毛利", "毛利"), "align": "right", "flex": 2 }
                        ]
                    }
                    Rectangle { width: table.width; height: 1; color: Theme.reportHairline }
                    Repeater {
                        model: section.vm.rows
                        delegate: ReportCells {
                            id: staffLine
                            required property var modelData
                            required property int index
                            objectName: "laborCostRow-" + index
                            width: table.width
                            cells: section.line(modelData.name, modelData, false)
                        }
                    }
                    Rectangle { width: table.width; height: 1; color: Theme.reportHairline }
                    ReportCells {
                        objectName: "laborCostTotal"
                        width: table.width
                        cells: section.line(Loc.tr3("Total", "總計", "总计"), section.vm.totals, true)
                    }
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The staff's earnings of the range: one line per member with services, revenue, the commission
// split into sales, refunded and net, tips, product and package sales and commission, and the total;
// ordered by total, sales or commission. A line opens the member's detail sheet.
Column {
    id: section
    required property StaffEarningsSectionModel vm
    width: parent ? parent.width : implicitWidth
    spacing: Ui.h(16)

    readonly property var columns: [
        { "text": Loc.tr3("Staff", "員工", "员工"), "align": "left", "flex": 3 },
        { "text": Loc.tr3("Services", "服務數", "服务数"), "align": "center", "flex": 1 },
        { "text": Loc.tr3("Revenue", "營收", "营收"), "align": "right", "flex": 2 },
        { "text": Loc.tr3("Sales Commission", "銷售佣金", "销售佣金"), "align": "right", "flex": 2 },
        { "text": Loc.tr3("Refunded Commission", "退款佣金", "退款佣金"), "align": "right", "flex": 2 },
        { "text": Loc.tr3("Net Commission", "淨佣金", "净佣金"), "align": "right", "flex": 2 },
        { "text": Loc.tr3("Tips", "小費", "小费"), "align": "right", "flex": 2 },
        { "text": Loc.tr3("Product Sales", "產品營收", "产品营收"), "align": "right", "flex": 2 },
        { "text": Loc.tr3("Product Commission", "產品佣金", "产品佣金"), "align": "right", "flex": 2 },
        { "text": Loc.tr3("Package sales", "套餐銷售", "套餐销售"), "align": "right", "flex": 2 },
        { "text": Loc.tr3("Package comm.", "套餐抽成", "套餐抽成"), "align": "right", "flex": 2 },
        { "text": Loc.tr3("Total", "合計", "合计"), "align": "right", "flex": 2 }
    ]

    ReportSectionHeader {
        objectName: "staffHeader"
        title: Loc.tr3("Staff Performance", "員工業績", "员工业绩")
        icon: "people"
        canPrint: section.vm.state === "ready"
        canExport: section.vm.state === "ready" && section.vm.rows.length > 0
        onPrint: section.vm.print()
        onExportCsv: section.vm.exportCsv()
        Row {
            spacing: Ui.w(8)
            visible: section.vm.state === "ready"
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Loc.tr3("Sort by", "排序", "排序")
                color: Theme.reportMuted
                font: Theme.font("caption", Ui.sx)
            }
            SegmentedTabs {
                segments: [
                    { "value": "total", "label": Loc.tr3("Total", "總計", "总计") },
                    { "value": "sales", "label": Loc.tr3("Sales", "銷售", "销售") },
                    { "value": "commission", "label": Loc.tr3("Commission", "佣金", "佣金") }
                ]
                selected: section.vm.sortKey
                onPicked: (value) => section.vm.setSortKey(value)
            }
        }
    }

    ReportSectionStates {
        figures: section.vm
        Column {
            width: section.width
            spacing: Ui.h(8)
            ReportEmptyState { visible: section.vm.rows.length === 0; width: parent.width }
            ReportGlassCard {
                visible: section.vm.rows.length > 0
                width: parent.width
                Column {
                    id: table
                    width: parent.width
                    ReportCells {
                        objectName: "staffTableHeader"
                        header: true
                        x: Ui.w(12) + Ui.r(40)
                        width: table.width - x - Ui.w(12) - Ui.w(24)
                        cells: section.columns
                    }
                    Rectangle { width: table.width; height: 1; color: Theme.reportHairline }
                    Repeater {
                        model: section.vm.rows
                        delegate: Rectangle {
                            id: line
                            required property var modelData
                            required property int index
                            readonly property bool first: index === 0
                            readonly property bool last: index === section.vm.rows.length - 1
                            objectName: "staffRow-" + index
                            width: table.width
                            height: cells.implicitHeight
                            color: first ? Theme.withAlpha(Theme.accent, 0.04) : Theme.clear
                            Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 180 } }
                            Rectangle { visible: line.first; width: Ui.w(3); height: parent.height; color: Theme.withAlpha(Theme.accent, 0.6) }
                            ReportInitialAvatar {
                                x: Ui.w(12)
                                anchors.verticalCenter: parent.verticalCenter
                                initial: line.modelData.initial
                                highlighted: line.first
                            }
                            ReportCells {
                                id: cells
                                x: Ui.w(12) + Ui.r(40)
                                width: parent.width - x - Ui.w(12) - Ui.w(24)
                                cells: [
                                    { "text": line.modelData.name, "align": "left", "flex": 3, "strong": true },
                                    { "text": line.modelData.services, "align": "center", "flex": 1 },
                                    { "text": line.modelData.revenue, "align": "right", "flex": 2 },
                                    { "text": line.modelData.salesCommission, "align": "right", "flex": 2 },
                                    { "text": line.modelData.refunded, "align": "right", "flex": 2,
                                      "tone": line.modelData.refundedNegative ? "negative" : "" },
                                    { "text": line.modelData.commission, "align": "right", "flex": 2, "strong": true },
                                    { "text": line.modelData.tips, "align": "right", "flex": 2 },
                                    { "text": line.modelData.productRevenue, "align": "right", "flex": 2 },
                                    { "text": line.modelData.productCommission, "align": "right", "flex": 2, "strong": true },
                                    { "text": line.modelData.packageRevenue, "align": "right", "flex": 2 },
                                    { "text": line.modelData.packageCommission, "align": "right", "flex": 2, "strong": true },
                                    { "text": line.modelData.total, "align": "right", "flex": 2, "strong": true }
                                ]
                            }
                            AppIcon {
                                anchors.right: parent.right
                                anchors.rightMargin: Ui.w(8)
                                anchors.verticalCenter: parent.verticalCenter
                                name: "chevron-right"
                                size: Ui.r(16)
                                color: Theme.reportMuted
                            }
                            Rectangle { visible: !line.last; anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.reportHairline }
                            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: section.vm.openDetail(line.index) }
                        }
                    }
                }
            }
            Rectangle {
                objectName: "staffFootnote"
                width: parent.width
                height: note.implicitHeight + 2 * Ui.h(8)
                radius: Ui.r(8)
                color: Theme.withAlpha(Theme.accent, 0.05)
                AppIcon { x: Ui.w(10); anchors.verticalCenter: parent.verticalCenter; name: "info"; size: Ui.r(14); color: Theme.reportMuted }
                Text {
                    id: note
                    x: Ui.w(32)
                    width: parent.width - x - Ui.w(10)
                    anchors.verticalCenter: parent.verticalCenter
                    wrapMode: Text.Wrap
                    text: Loc.tr3("Service and product line refunds are netted; amount refunds reverse service and product commission proportionally; tips are not changed.",
                                  "服務與產品行退款已反沖；金額式退款按比例反沖服務與產品佣金；小費不變",
                                  "服务与产品行退款已反冲；金额式退款按比例反冲服务与产品佣金；小费不变")
                    color: Theme.reportMuted
                    font: Theme.font("fineprint", Ui.sx)
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The range's sales by service, product or category, one list at a time. A row whose figures take in
// refunds or exchanges of the period carries a mark; a refund whose sale lies in another period is
// flagged cross-period. The print takes all three lists, the export the one on screen.
Column {
    id: section
    required property SalesDetailSectionModel vm
    width: parent ? parent.width : implicitWidth
    spacing: Ui.h(16)
    // The columns' flex weights added up: a share of a row's width is its flex over this.
    readonly property real flexSum: {
        let sum = 0
        for (let i = 0; i < section.vm.columns.length; ++i)
            sum += section.vm.columns[i].flex
        return Math.max(1, sum)
    }

    ReportSectionHeader {
        objectName: "salesDetailHeader"
        title: Loc.tr3("Sales Detail", "銷售明細", "销售明细")
        icon: "note"
        subtitle: section.vm.subtitle
        canPrint: section.vm.hasValue
        canExport: section.vm.hasValue
        onPrint: section.vm.print()
        onExportCsv: section.vm.exportCsv()
    }
    SegmentedTabs {
        segments: [
            { "value": "services", "label": Loc.tr3("Services", "服務", "服务") },
            { "value": "products", "label": Loc.tr3("Products", "產品", "产品") },
            { "value": "categories", "label": Loc.tr3("Categories", "類別", "类别") }
        ]
        selected: section.vm.tab
        onPicked: (value) => section.vm.setTab(value)
    }

    // A change of tab slides the new list in; loading, failure and figures within a tab show at once.
    ReportTabSwitch {
        objectName: "salesDetailTabContent"
        tab: section.vm.tab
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
                        width: parent.width
                        ReportCells {
                            header: true
                            x: Ui.w(16)
                            width: table.width - 2 * Ui.w(16)
                            cells: section.vm.columns
                        }
                        Rectangle { width: table.width; height: 1; color: Theme.reportHairline }
                        Repeater {
                            model: section.vm.rows
                            delegate: Rectangle {
                                id: line
                                required property var modelData
                                required property int index
                                readonly property bool highlighted: index === 0 && section.vm.rows.length > 1
                                readonly property real unit: (width - 2 * Ui.w(16)) / section.flexSum
                                objectName: "salesRow-" + index
                                width: table.width
                                height: cells.implicitHeight
                                color: highlighted ? Theme.withAlpha(Theme.accent, 0.04) : Theme.clear
                                Rectangle { visible: line.highlighted; width: Ui.w(3); height: parent.height; color: Theme.withAlpha(Theme.accent, 0.6) }
                                Row {
                                    x: Ui.w(16) + Ui.w(4)
                                    width: line.unit * 4 - Ui.w(8)
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: Ui.w(6)
                                    Text {
                                        id: name
                                        width: Math.min(implicitWidth, parent.width - (marker.visible ? marker.width + Ui.w(6) : 0))
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: line.modelData.name
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: Theme.reportBody
                                        font: Theme.font("hint", Ui.sx)
                                    }
                                    Item {
                                        id: marker
                                        visible: line.modelData.marker.length > 0
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: line.modelData.marker === "orphan" ? chip.width : Ui.r(14)
                                        height: line.modelData.marker === "orphan" ? chip.height : Ui.r(14)
                                        OrphanChip {
                                            id: chip
                                            objectName: "salesOrphan-" + line.index
                                            visible: line.modelData.marker === "orphan"
                                            label: Loc.tr3("Cross-period", "跨期退款", "跨期退款")
                                            tooltip: Loc.tr3("Cross-period refund: original sale not in this period", "跨期退款：原銷售不在本期", "跨期退款：原销售不在本期")
                                        }
                                        AppIcon {
                                            objectName: "salesAdjusted-" + line.index
                                            visible: line.modelData.marker === "adjusted"
                                            name: "info"
                                            size: Ui.r(14)
                                            color: Theme.reportMuted
                                            MouseArea { id: infoArea; anchors.fill: parent; hoverEnabled: true }
                                            ToolTip.visible: infoArea.containsMouse
                                            ToolTip.text: Loc.tr3("Includes in-period refunds / exchange adjustments", "本列含期內退款 / 交換調整", "本列含期内退款 / 交换调整")
                                        }
                                    }
                                }
                                ReportCells {
                                    id: cells
                                    x: Ui.w(16)
                                    width: table.width - 2 * Ui.w(16)
                                    cells: [{ "text": "", "align": "left", "flex": 4 }].concat(line.modelData.cells)
                                }
                                Rectangle {
                                    visible: line.index < section.vm.rows.length - 1 || section.vm.note.length > 0
                                    anchors.bottom: parent.bottom
                                    width: parent.width
                                    height: 1
                                    color: Theme.reportHairline
                                }
                            }
                        }
                        Row {
                            visible: section.vm.note.length > 0
                            x: Ui.w(16)
                            height: Ui.h(36)
                            spacing: Ui.w(4)
                            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "info"; size: Ui.r(14); color: Theme.reportMuted }
                            Text {
                                objectName: "salesMissingCost"
                                anchors.verticalCenter: parent.verticalCenter
                                text: section.vm.note
                                color: Theme.reportMuted
                                font: Theme.font("caption", Ui.sx)
                            }
                        }
                    }
                }
            }
        }
    }
}

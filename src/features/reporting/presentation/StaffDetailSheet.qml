pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// One staff member's earnings of the range, ticket by ticket: the sale lines with their commission,
// the commission refunds took back, the tip share and the ticket's total. A sheet at the bottom of
// the window, at most 80 % of its height; its header prints and exports the lines.
Popup {
    id: sheet
    objectName: "staffDetailSheet"
    required property StaffDetailSheetModel vm
    signal result(var value)
    property bool answered: false
    // Read once per change of the detail: each read makes the whole list anew.
    readonly property var ticketGroups: sheet.vm.groups

    parent: Overlay.overlay
    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    width: parent ? Math.min(parent.width, Ui.w(760)) : Ui.w(760)
    height: Math.min(implicitHeight, parent ? parent.height * 0.8 : implicitHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: Ui.w(20)
    topPadding: Ui.h(16)
    Overlay.modal: Rectangle { color: Theme.scrim }
    background: Rectangle {
        radius: Ui.r(16)
        color: Theme.sheetFill
        border.width: 1
        border.color: Theme.sheetOutline
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 1
            anchors.rightMargin: 1
            height: parent.radius
            color: Theme.sheetFill
        }
    }
    onClosed: if (!answered) { answered = true; result(undefined) }

    contentItem: Column {
        id: content
        spacing: Ui.h(12)
        Item {
            width: content.width
            height: Math.max(Ui.h(36), titleText.implicitHeight)
            Text {
                id: titleText
                anchors.left: parent.left
                anchors.right: actions.left
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.vm.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.reportInk
                font: Theme.font("reportSectionTitle", Ui.sx)
            }
            Row {
                id: actions
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: Ui.w(8)
                ReportSectionHeader {
                    width: Ui.r(72) + Ui.w(8)
                    actionPrefix: "staffDetail"
                    canPrint: sheet.vm.hasValue
                    canExport: sheet.vm.hasValue
                    onPrint: sheet.vm.print()
                    onExportCsv: sheet.vm.exportCsv()
                }
                IconActionButton {
                    objectName: "staffDetailClose"
                    iconName: "close"
                    onTapped: sheet.close()
                }
            }
        }
        // Loading, the failure with its retry, or no lines; the tickets themselves in the list below.
        ReportSectionStates {
            id: states
            visible: !groups.visible
            width: content.width
            height: visible ? implicitHeight : 0
            figures: sheet.vm
            ReportEmptyState { visible: sheet.ticketGroups.length === 0; width: content.width }
        }
        // The tickets, made as they scroll into view: a long range opens as fast as a short one.
        ListView {
            id: groups
            objectName: "staffDetailGroups"
            visible: sheet.vm.state === "ready" && sheet.ticketGroups.length > 0
            width: content.width
            height: visible ? Math.min(contentHeight, (sheet.parent ? sheet.parent.height * 0.8 : 600) - Ui.h(100)) : 0
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: sheet.ticketGroups
            delegate: Column {
                id: group
                required property var modelData
                required property int index
                objectName: "staffDetailGroup-" + index
                width: groups.width
                spacing: Ui.h(4)
                topPadding: Ui.h(10)
                bottomPadding: Ui.h(10)
                Row {
                    spacing: Ui.w(8)
                    Text {
                        text: group.modelData.heading
                        textFormat: Text.PlainText
                        color: Theme.reportInk
                        font: Theme.font("bodyBold", Ui.sx)
                    }
                    Text {
                        text: group.modelData.date
                        textFormat: Text.PlainText
                        color: Theme.reportMuted
                        font: Theme.font("caption", Ui.sx)
                    }
                    OrphanChip {
                        visible: group.modelData.orphan
                        label: Loc.tr3("Cross-period refund", "跨期退款", "跨期退款")
                    }
                }
                Column {
                    visible: group.modelData.lines.length > 0
                    width: parent.width
                    Text {
                        text: Loc.tr3("Sales", "銷售", "销售").toUpperCase()
                        color: Theme.reportMuted
                        font: Theme.font("reportTileLabel", Ui.sx)
                    }
                    ReportCells {
                        header: true
                        cells: [
                            { "text": Loc.tr3("Service", "服務", "服务"), "align": "left", "flex": 4 },
                            { "text": Loc.tr3("Price", "價格", "价格"), "align": "right", "flex": 2 },
                            { "text": Loc.tr3("Commission", "佣金", "佣金"), "align": "right", "flex": 2 }
                        ]
                    }
                    Repeater {
                        model: group.modelData.lines
                        delegate: Item {
                            id: saleLine
                            required property var modelData
                            width: parent ? parent.width : 0
                            height: Math.max(saleCells.implicitHeight, saleName.implicitHeight + Ui.h(12))
                            Column {
                                id: saleName
                                width: saleLine.width * 4 / 8
                                anchors.verticalCenter: parent.verticalCenter
                                leftPadding: Ui.w(4)
                                Text {
                                    width: parent.width - Ui.w(8)
                                    text: saleLine.modelData.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: Theme.reportBody
                                    font: Theme.font("hint", Ui.sx)
                                }
                                Text {
                                    visible: saleLine.modelData.discount.length > 0
                                    text: saleLine.modelData.discount
                                    textFormat: Text.PlainText
                                    color: Theme.reportMuted
                                    font: Theme.font("caption", Ui.sx)
                                }
                            }
                            ReportCells {
                                id: saleCells
                                anchors.verticalCenter: parent.verticalCenter
                                cells: [
                                    { "text": "", "align": "left", "flex": 4 },
                                    { "text": saleLine.modelData.price, "align": "right", "flex": 2 },
                                    { "text": saleLine.modelData.commission, "align": "right", "flex": 2, "strong": true }
                                ]
                            }
                        }
                    }
                }
                Column {
                    visible: group.modelData.refunds.length > 0
                    width: parent.width
                    Text {
                        text: Loc.tr3("Refund Reversal", "退款反沖", "退款反冲").toUpperCase()
                        color: Theme.warning
                        font: Theme.font("reportTileLabel", Ui.sx)
                    }
                    ReportCells {
                        header: true
                        cells: [
                            { "text": Loc.tr3("Service", "服務", "服务"), "align": "left", "flex": 4 },
                            { "text": Loc.tr3("Amount", "金額", "金额"), "align": "right", "flex": 2 },
                            { "text": Loc.tr3("Commission", "佣金", "佣金"), "align": "right", "flex": 2 }
                        ]
                    }
                    Repeater {
                        model: group.modelData.refunds
                        delegate: ReportCells {
                            id: refundLine
                            required property var modelData
                            width: parent ? parent.width : 0
                            cells: [
                                { "text": refundLine.modelData.name, "align": "left", "flex": 4, "tone": "warning" },
                                { "text": refundLine.modelData.amount, "align": "right", "flex": 2 },
                                { "text": refundLine.modelData.commission, "align": "right", "flex": 2, "tone": "warning" }
                            ]
                        }
                    }
                }
                ReportCells {
                    visible: group.modelData.tip.length > 0
                    cells: [
                        { "text": Loc.tr3("Tip", "小費", "小费"), "align": "left", "flex": 6 },
                        { "text": group.modelData.tip, "align": "right", "flex": 2 }
                    ]
                }
                ReportCells {
                    objectName: "staffDetailTotal-" + group.index
                    cells: [
                        { "text": Loc.tr3("Total", "合計", "合计"), "align": "left", "flex": 6, "bold": true },
                        { "text": group.modelData.total, "align": "right", "flex": 2, "bold": true,
                          "tone": group.modelData.totalNegative ? "warning" : "" }
                    ]
                }
                Rectangle { width: parent.width; height: 1; color: Theme.reportHairline }
            }
        }
    }
}

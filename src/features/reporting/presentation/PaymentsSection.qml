pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The payment methods of the range: with refunds, one row per method with sales, count, refunds,
// refund count, net and share over a total row; without, count, amount and a bar of the share. The
// leading method is marked. Its header prints the table (receipt or PDF) and exports it as CSV.
Column {
    id: section
    required property PaymentsSectionModel figures
    readonly property bool refunds: figures.layout === "refunds"
    readonly property var total: figures.total
    // Relative column widths of the two layouts.
    readonly property var flex: refunds ? [3, 2, 1, 2, 1, 2, 1] : [3, 1, 2, 3]
    readonly property real unit: (width - Ui.w(32)) / (refunds ? 12 : 9)
    width: parent ? parent.width : implicitWidth
    spacing: Ui.h(16)

    function columnX(i) {
        let x = Ui.w(16)
        for (let k = 0; k < i; ++k)
            x += flex[k] * unit
        return x
    }

    ReportSectionHeader {
        objectName: "paymentsHeader"
        title: Loc.tr3("Payment Methods", "付款方式", "付款方式")
        icon: "credit-card"
        canPrint: section.figures.canPrint
        canExport: section.figures.canExport
        onPrint: section.figures.print()
        onExportCsv: section.figures.exportCsv()
    }

    ReportEmptyState {
        visible: section.figures.layout === "empty"
        width: section.width
    }

    ReportGlassCard {
        id: card
        visible: section.figures.layout !== "empty"
        width: section.width
        Column {
            width: card.width
            Item {
                id: tableHeader
                objectName: "paymentsTableHeader"
                width: parent.width
                height: Ui.h(40)
                Repeater {
                    model: section.refunds
                           ? [{ "text": Loc.tr3("Method", "方式", "方式").toUpperCase(), "align": Text.AlignLeft },
                              { "text": Loc.tr3("Sales", "銷售", "销售").toUpperCase(), "align": Text.AlignRight },
                              { "text": Loc.tr3("Sales Count", "筆", "笔"), "align": Text.AlignRight },
                              { "text": Loc.tr3("Refunds", "退款", "退款").toUpperCase(), "align": Text.AlignRight },
                              { "text": Loc.tr3("Refund Count", "筆", "笔"), "align": Text.AlignRight },
                              { "text": Loc.tr3("Net", "淨額", "净额").toUpperCase(), "align": Text.AlignRight },
                              { "text": "%", "align": Text.AlignRight }]
                           : [{ "text": Loc.tr3("Method", "方式", "方式").toUpperCase(), "align": Text.AlignLeft },
                              { "text": Loc.tr3("Count", "筆數", "笔数").toUpperCase(), "align": Text.AlignHCenter },
                              { "text": Loc.tr3("Amount", "金額", "金额").toUpperCase(), "align": Text.AlignRight },
                              { "text": "", "align": Text.AlignRight }]
                    delegate: Text {
                        required property var modelData
                        required property int index
                        x: section.columnX(index)
                        width: section.flex[index] * section.unit - Ui.w(4)
                        anchors.verticalCenter: tableHeader.verticalCenter
                        horizontalAlignment: modelData.align
                        text: modelData.text
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.reportMuted
                        font: Theme.font("reportTileLabel", Ui.sx)
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: Theme.reportHairline }
            Repeater {
                model: section.figures.rows
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property bool last: index === section.figures.rows.length - 1
                    objectName: "paymentRow-" + index
                    width: card.width
                    height: Ui.h(48)
                    color: modelData.top ? Theme.withAlpha(Theme.accent, 0.04) : Theme.clear
                    Rectangle {
                        objectName: "paymentTopMark"
                        visible: row.modelData.top
                        width: Ui.w(3)
                        height: parent.height
                        color: Theme.withAlpha(Theme.accent, 0.6)
                    }
                    Row {
                        x: section.columnX(0)
                        width: section.flex[0] * section.unit - Ui.w(4)
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Ui.w(8)
                        Rectangle {
                            width: Ui.r(32)
                            height: Ui.r(32)
                            radius: Ui.r(8)
                            color: Theme.withAlpha(Theme.accent, 0.12)
                            AppIcon { anchors.centerIn: parent; name: row.modelData.icon; size: Ui.r(16); color: Theme.accent }
                        }
                        Text {
                            objectName: "paymentLabel"
                            width: parent.width - Ui.r(32) - Ui.w(8)
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.reportInk
                            font: Theme.font("inputLabel", Ui.sx)
                        }
                    }
                    // With refunds: sales, count, refunds, refund count, net, share.
                    Repeater {
                        model: section.refunds
                               ? [{ "t": row.modelData.amount, "money": true, "neg": false, "none": false },
                                  { "t": row.modelData.count, "money": false, "neg": false, "none": false },
                                  { "t": row.modelData.refunds, "money": true, "neg": row.modelData.refunded, "none": !row.modelData.refunded },
                                  { "t": row.modelData.refundCount, "money": false, "neg": false, "none": !row.modelData.refunded },
                                  { "t": row.modelData.net, "money": true, "neg": false, "none": false },
                                  { "t": row.modelData.share, "money": false, "neg": false, "none": false }]
                               : []
                        delegate: Text {
                            required property var modelData
                            required property int index
                            x: section.columnX(index + 1)
                            width: section.flex[index + 1] * section.unit - Ui.w(4)
                            anchors.verticalCenter: row.verticalCenter
                            horizontalAlignment: Text.AlignRight
                            text: modelData.t
                            textFormat: Text.PlainText
                            elide: Text.ElideLeft
                            color: modelData.neg ? Theme.reportNegative : modelData.none ? Theme.reportMuted : Theme.reportInk
                            font: Theme.font(modelData.money ? "titleSmall" : "inputLabel", Ui.sx)
                        }
                    }
                    // Without refunds: count, amount and the share bar.
                    Text {
                        visible: !section.refunds
                        x: section.columnX(1)
                        width: section.flex[1] * section.unit
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignHCenter
                        text: row.modelData.count
                        textFormat: Text.PlainText
                        color: Theme.reportInk
                        font: Theme.font("inputLabel", Ui.sx)
                    }
                    Text {
                        visible: !section.refunds
                        x: section.columnX(2)
                        width: section.flex[2] * section.unit - Ui.w(4)
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignRight
                        text: row.modelData.amount
                        textFormat: Text.PlainText
                        color: Theme.reportInk
                        font: Theme.font("titleSmall", Ui.sx)
                    }
                    Item {
                        visible: !section.refunds
                        x: section.columnX(3) + Ui.w(12)
                        width: section.flex[3] * section.unit - Ui.w(12)
                        height: parent.height
                        Rectangle {
                            id: track
                            objectName: "paymentShareTrack"
                            anchors.left: parent.left
                            anchors.right: shareText.left
                            anchors.rightMargin: Ui.w(8)
                            anchors.verticalCenter: parent.verticalCenter
                            height: Ui.h(6)
                            radius: height / 2
                            color: Theme.reportPlaceholder
                            Rectangle {
                                objectName: "paymentShareFill"
                                width: track.width * row.modelData.bar
                                height: parent.height
                                radius: parent.radius
                                visible: width > 0
                                gradient: Gradient {
                                    orientation: Gradient.Horizontal
                                    GradientStop { position: 0; color: Theme.accent }
                                    GradientStop { position: 1; color: Theme.withAlpha(Theme.accent, 0.5) }
                                }
                            }
                        }
                        Text {
                            id: shareText
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: Ui.w(36)
                            horizontalAlignment: Text.AlignRight
                            text: row.modelData.share
                            textFormat: Text.PlainText
                            color: Theme.reportBody
                            font: Theme.font("caption", Ui.sx)
                        }
                    }
                    Rectangle {
                        visible: !row.last || section.refunds
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.reportHairline
                    }
                }
            }
            Rectangle {
                // The total row of the refunds layout, on the card's rounded lower edge.
                id: totalRow
                objectName: "paymentsTotal"
                visible: section.refunds
                width: parent.width
                height: visible ? Ui.h(46) : 0
                radius: Ui.r(12)
                color: Theme.withAlpha(Theme.accent, 0.06)
                Rectangle { width: parent.width; height: parent.radius; color: parent.color; visible: parent.visible }
                Repeater {
                    model: section.refunds
                           ? [{ "t": section.total.label || "", "bold": true, "neg": false, "none": false, "align": Text.AlignLeft },
                              { "t": section.total.amount || "", "bold": true, "neg": false, "none": false, "align": Text.AlignRight },
                              { "t": section.total.count || "", "bold": false, "neg": false, "none": false, "align": Text.AlignRight },
                              { "t": section.total.refunds || "", "bold": true, "neg": section.total.refunded, "none": !section.total.refunded, "align": Text.AlignRight },
                              { "t": section.total.refundCount || "", "bold": false, "neg": false, "none": section.total.refundCount === "\u2014", "align": Text.AlignRight },
                              { "t": section.total.net || "", "bold": true, "neg": false, "none": false, "align": Text.AlignRight },
                              { "t": "", "bold": false, "neg": false, "none": false, "align": Text.AlignRight }]
                           : []
                    delegate: Text {
                        required property var modelData
                        required property int index
                        x: section.columnX(index)
                        width: section.flex[index] * section.unit - Ui.w(4)
                        anchors.verticalCenter: totalRow.verticalCenter
                        horizontalAlignment: modelData.align
                        text: modelData.t
                        textFormat: Text.PlainText
                        elide: Text.ElideLeft
                        color: modelData.neg ? Theme.reportNegative : modelData.none ? Theme.reportMuted : Theme.reportInk
                        font: Theme.font(modelData.bold ? "bodyCompactBold" : "bodyStrong", Ui.sx)
                    }
                }
            }
        }
    }
}

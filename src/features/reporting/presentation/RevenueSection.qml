pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The revenue block of the range: sales from gross down to the total of sales, gift card and
// package sales, the non-cash notes, the total collected; the period's refunds and exchanges with
// the net revenue; the kept deposit income. Its header prints the figures (receipt or PDF) and
// exports them as CSV.
Column {
    id: section
    required property RevenueSectionModel figures
    width: parent ? parent.width : implicitWidth
    spacing: Ui.h(16)

    ReportSectionHeader {
        objectName: "revenueHeader"
        title: Loc.tr3("Revenue", "營收", "营收")
        icon: "money"
        canPrint: section.figures.actions && section.figures.state === "ready"
        canExport: section.figures.actions && section.figures.state === "ready"
        onPrint: section.figures.print()
        onExportCsv: section.figures.exportCsv()
    }

    ReportGlassCard {
        width: section.width
        Column {
            id: rowsColumn
            width: parent.width
            Repeater {
                model: section.figures.rows
                delegate: Rectangle {
                    id: line
                    required property var modelData
                    required property int index
                    readonly property string style: modelData.style
                    readonly property bool strong: style === "total" || style === "collected"
                    readonly property bool quiet: style === "muted" || style === "note"
                    objectName: "revenueRow-" + index
                    width: rowsColumn.width
                    height: Math.max(Ui.h(quiet ? 34 : 42), label.implicitHeight + Ui.h(12))
                    color: strong ? Theme.withAlpha(Theme.accent, 0.07)
                                  : (index % 2 === 1 ? Theme.reportRowStripe : Theme.clear)
                    Text {
                        id: label
                        anchors.left: parent.left
                        anchors.leftMargin: Ui.w(16)
                        anchors.right: amount.left
                        anchors.rightMargin: Ui.w(12)
                        anchors.verticalCenter: parent.verticalCenter
                        text: line.modelData.label
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: line.quiet ? Theme.reportMuted : Theme.reportInk
                        font: Theme.font(line.quiet ? "bodyMediumItalic" : line.strong ? "bodyCompactBold" : "bodyCompact", Ui.sx)
                    }
                    Text {
                        id: amount
                        anchors.right: parent.right
                        anchors.rightMargin: Ui.w(16)
                        anchors.verticalCenter: parent.verticalCenter
                        text: line.modelData.amount
                        textFormat: Text.PlainText
                        color: line.style === "deduction" ? Theme.reportNegative : line.quiet ? Theme.reportMuted : Theme.reportInk
                        font: Theme.font(line.quiet ? "bodyMediumItalic" : line.strong ? "bodyCompactBold" : "titleSmall", Ui.sx)
                    }
                    Rectangle {
                        // Dividers between rows; none under the total of sales or the last row.
                        visible: line.style !== "total" && line.index < section.figures.rows.length - 1
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.reportHairline
                    }
                }
            }
        }
    }

    Column {
        width: section.width
        spacing: Ui.h(6)
        visible: section.figures.adjustmentRows.length > 0
        Rectangle {
            objectName: "revenueAdjustments"
            width: parent.width
            height: adjustments.implicitHeight + 2 * Ui.h(8)
            radius: Ui.r(10)
            color: Theme.clear
            border.width: 1
            border.color: Theme.reportHairline
            Rectangle { width: Ui.w(3); height: parent.height - 2 * radius; y: parent.radius; color: Theme.accent }
            Column {
                id: adjustments
                y: Ui.h(8)
                x: Ui.w(16)
                width: parent.width - Ui.w(32)
                Repeater {
                    model: section.figures.adjustmentRows
                    delegate: Item {
                        id: adjustment
                        required property var modelData
                        readonly property bool emphasised: modelData.tone === "emphasis"
                        width: adjustments.width
                        height: Ui.h(34)
                        Text {
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: adjustment.modelData.label
                            textFormat: Text.PlainText
                            color: adjustment.emphasised ? Theme.reportInk : Theme.reportMuted
                            font: Theme.font(adjustment.emphasised ? "bodyBold" : "hint", Ui.sx)
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: adjustment.modelData.amount
                            textFormat: Text.PlainText
                            color: adjustment.emphasised ? Theme.reportInk
                                 : adjustment.modelData.tone === "positive" ? Theme.reportPositive
                                 : adjustment.modelData.tone === "negative" ? Theme.reportNegative : Theme.reportMuted
                            font: Theme.font(adjustment.emphasised ? "toastTitle" : "labelMedium", Ui.sx)
                        }
                    }
                }
            }
        }
        Text {
            text: Loc.tr3("Refunds and exchanges made in the period", "期間內辦理的退款與交換", "期间内办理的退款与交换")
            color: Theme.reportMuted
            font: Theme.font("fineprint", Ui.sx)
        }
    }

    ForfeitedDepositIncomeCard {
        visible: section.figures.forfeitTotal.length > 0
        width: section.width
        figures: section.figures
    }
}

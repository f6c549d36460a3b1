pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The tickets voided in the range: how many and for how much, then one line each with its number,
// customer, time of voiding, reason and amount.
Column {
    id: section
    required property VoidedTicketsSectionModel vm
    width: parent ? parent.width : implicitWidth
    spacing: Ui.h(16)

    ReportSectionHeader {
        objectName: "voidsHeader"
        title: Loc.tr3("Voided Tickets", "作廢工單", "作废工单")
        icon: "block"
        subtitle: section.vm.countLabel
        canPrint: section.vm.hasValue
        canExport: section.vm.hasValue && section.vm.rows.length > 0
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
                    width: parent.width
                    Rectangle {
                        width: table.width
                        height: Ui.h(44)
                        color: Theme.withAlpha(Theme.accent, 0.04)
                        Text {
                            x: Ui.w(16)
                            anchors.verticalCenter: parent.verticalCenter
                            text: section.vm.countLabel
                            color: Theme.reportInk
                            font: Theme.font("bodyCompactBold", Ui.sx)
                        }
                        Text {
                            objectName: "voidsTotal"
                            anchors.right: parent.right
                            anchors.rightMargin: Ui.w(16)
                            anchors.verticalCenter: parent.verticalCenter
                            text: section.vm.totalText
                            color: Theme.reportNegative
                            font: Theme.font("bodyCompactBold", Ui.sx)
                        }
                    }
                    Rectangle { width: table.width; height: 1; color: Theme.reportHairline }
                    Repeater {
                        model: section.vm.rows
                        delegate: Item {
                            id: ticket
                            required property var modelData
                            required property int index
                            objectName: "voidRow-" + index
                            width: table.width
                            height: Math.max(left.implicitHeight, reason.implicitHeight) + 2 * Ui.h(10)
                            readonly property real unit: (width - Ui.w(32) - Ui.w(80)) / 8
                            Column {
                                id: left
                                x: Ui.w(16)
                                y: Ui.h(10)
                                width: ticket.unit * 4
                                spacing: Ui.h(2)
                                Row {
                                    width: parent.width
                                    spacing: Ui.w(8)
                                    Text {
                                        id: label
                                        text: ticket.modelData.label
                                        textFormat: Text.PlainText
                                        color: Theme.reportInk
                                        font: Theme.font("bodyBold", Ui.sx)
                                    }
                                    Text {
                                        width: parent.width - label.width - Ui.w(8)
                                        text: ticket.modelData.customer
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: Theme.reportBody
                                        font: Theme.font("hint", Ui.sx)
                                    }
                                }
                                Text {
                                    text: ticket.modelData.when
                                    textFormat: Text.PlainText
                                    color: Theme.reportMuted
                                    font: Theme.font("fineprint", Ui.sx)
                                }
                            }
                            Text {
                                id: reason
                                x: Ui.w(16) + ticket.unit * 4
                                y: Ui.h(10)
                                width: ticket.unit * 4
                                text: ticket.modelData.reason
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                color: ticket.modelData.hasReason ? Theme.reportBody : Theme.reportMuted
                                font: Theme.font(ticket.modelData.hasReason ? "caption" : "bodyMediumItalic", Ui.sx)
                            }
                            Text {
                                anchors.right: parent.right
                                anchors.rightMargin: Ui.w(16)
                                y: Ui.h(10)
                                width: Ui.w(80)
                                horizontalAlignment: Text.AlignRight
                                text: ticket.modelData.amount
                                textFormat: Text.PlainText
                                color: Theme.reportNegative
                                font: Theme.font("bodyStrong", Ui.sx)
                            }
                            Rectangle {
                                visible: ticket.index < section.vm.rows.length - 1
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

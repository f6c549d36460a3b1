pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The wide table of sold certificates: the 13 columns of the CSV export with their titles and cells,
// at least 1360 units wide and scrolling sideways, the status as its chip and ticket numbers as
// links. It fetches nothing; its owner decides what a ticket tap and a row tap open.
Flickable {
    id: table
    required property VoucherListTableModel model
    property bool opensTickets: false
    property bool opensRecords: false
    signal ticketTapped(var ticketId)
    signal recordTapped(var certificateId)
    readonly property real tableWidth: Math.max(width, Ui.w(1360))
    readonly property real cellGap: Ui.w(8)
    function columnWidth(position) {
        return tableWidth * table.model.weights[position] / 32 - cellGap
    }
    clip: true
    contentWidth: tableWidth
    contentHeight: column.implicitHeight + Ui.h(16)
    flickableDirection: Flickable.HorizontalFlick
    implicitHeight: contentHeight
    ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AlwaysOn }

    Column {
        id: column
        width: table.tableWidth
        Rectangle {
            objectName: "voucherListHeader"
            width: parent.width
            height: Math.max(Ui.h(40), headerRow.implicitHeight + Ui.h(12))
            radius: Ui.r(Theme.radiusLg)
            color: Theme.softAccentFill
            Row {
                id: headerRow
                anchors.verticalCenter: parent.verticalCenter
                x: Ui.w(8)
                spacing: table.cellGap
                Repeater {
                    model: table.model.headers
                    delegate: Text {
                        required property string modelData
                        required property int index
                        width: table.columnWidth(index)
                        text: modelData
                        elide: Text.ElideRight
                        color: Theme.text
                        font: Theme.font("labelStrong", Ui.sx)
                    }
                }
            }
        }
        Repeater {
            model: table.model.rows
            delegate: Item {
                id: row
                required property var modelData
                objectName: "voucherRow_" + modelData.id
                width: column.width
                height: Math.max(Ui.h(48), cells.implicitHeight + Ui.h(12))
                Rectangle {
                    anchors.fill: parent
                    visible: open.pressed
                    color: Theme.pressedFill
                }
                MouseArea {
                    id: open
                    objectName: table.opensRecords ? "voucherRowOpen_" + row.modelData.id : ""
                    anchors.fill: parent
                    enabled: table.opensRecords
                    onClicked: table.recordTapped(row.modelData.id)
                }
                Row {
                    id: cells
                    anchors.verticalCenter: parent.verticalCenter
                    x: Ui.w(8)
                    spacing: table.cellGap
                    Repeater {
                        model: row.modelData.cells
                        delegate: Item {
                            id: cell
                            required property var modelData
                            required property int index
                            readonly property bool isStatus: index === 7
                            readonly property bool isLink: table.opensTickets && modelData.link >= 0
                            width: table.columnWidth(index)
                            height: Math.max(Ui.h(48), label.implicitHeight)
                            VoucherStatusChip {
                                objectName: cell.isStatus ? "voucherCell_" + row.modelData.id + "_7" : ""
                                visible: cell.isStatus
                                anchors.verticalCenter: parent.verticalCenter
                                status: row.modelData.status
                                refunded: row.modelData.refunded
                                label: cell.modelData.text
                            }
                            Text {
                                id: label
                                objectName: cell.isStatus ? "" : "voucherCell_" + row.modelData.id + "_" + cell.index
                                visible: !cell.isStatus
                                width: parent.width
                                anchors.verticalCenter: parent.verticalCenter
                                text: cell.modelData.text
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: cell.isLink ? Theme.accent : Theme.text
                                font: Theme.font(cell.index === 0 || cell.isLink ? "labelStrong" : "bodyMedium", Ui.sx)
                            }
                            Rectangle {
                                visible: cell.isLink
                                anchors.top: label.bottom
                                width: Math.min(label.implicitWidth, label.width)
                                height: 1
                                color: Theme.accent
                            }
                            MouseArea {
                                objectName: cell.isLink ? "voucherTicketLink_" + row.modelData.id + "_" + cell.index : ""
                                anchors.fill: parent
                                enabled: cell.isLink
                                visible: cell.isLink
                                Accessible.role: Accessible.Button
                                Accessible.name: cell.modelData.linkLabel
                                onClicked: table.ticketTapped(cell.modelData.link)
                            }
                        }
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.divider
                }
            }
        }
    }
}

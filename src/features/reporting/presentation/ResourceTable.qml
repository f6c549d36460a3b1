pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The resources' use over the range: one row per resource with its type, capacity, booked minutes,
// bookings and a pill of its utilisation, whose fill deepens with it. No rows: the empty state alone.
Item {
    id: table
    // The rows of resourceTableRows: name, type, capacity, booked, bookings, utilization, fill.
    property var rows: []
    readonly property var flex: [4, 2, 1, 2, 1, 2]
    readonly property real unit: (width - Ui.w(32)) / 12
    objectName: "resourceTable"
    width: parent ? parent.width : implicitWidth
    implicitHeight: rows.length === 0 ? emptyState.implicitHeight : card.implicitHeight

    function columnX(i) {
        let x = Ui.w(16)
        for (let k = 0; k < i; ++k)
            x += flex[k] * unit
        return x
    }

    ReportEmptyState {
        id: emptyState
        visible: table.rows.length === 0
        width: table.width
    }
    ReportGlassCard {
        id: card
        visible: table.rows.length > 0
        width: table.width
        Column {
            width: card.width
            Item {
                objectName: "resourceTableHeader"
                width: parent.width
                height: Ui.h(40)
                Repeater {
                    model: [
                        { "text": Loc.tr3("Resource", "資源", "资源"), "align": Text.AlignLeft },
                        { "text": Loc.tr3("Type", "型別", "型别"), "align": Text.AlignLeft },
                        { "text": Loc.tr3("Capacity", "容量", "容量"), "align": Text.AlignHCenter },
                        { "text": Loc.tr3("Booked (min)", "已預約(分)", "已预约(分)"), "align": Text.AlignRight },
                        { "text": Loc.tr3("Bookings", "預約數", "预约数"), "align": Text.AlignHCenter },
                        { "text": Loc.tr3("Utilization", "使用率", "使用率"), "align": Text.AlignRight }
                    ]
                    delegate: Text {
                        required property var modelData
                        required property int index
                        x: table.columnX(index)
                        width: table.flex[index] * table.unit
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: modelData.align
                        text: String(modelData.text).toUpperCase()
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.reportMuted
                        font: Theme.font("reportTileLabel", Ui.sx)
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: Theme.reportHairline }
            Repeater {
                model: table.rows
                delegate: Item {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "resourceRow-" + index
                    width: card.width
                    height: Ui.h(44)
                    readonly property var cells: [modelData.name, modelData.type, modelData.capacity,
                                                  modelData.booked, modelData.bookings]
                    readonly property var aligns: [Text.AlignLeft, Text.AlignLeft, Text.AlignHCenter,
                                                   Text.AlignRight, Text.AlignHCenter]
                    Repeater {
                        model: 5
                        delegate: Text {
                            required property int index
                            x: table.columnX(index)
                            width: table.flex[index] * table.unit
                            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                            horizontalAlignment: row.aligns[index]
                            text: row.cells[index]
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.reportBody
                            font: Theme.font("inputLabel", Ui.sx)
                        }
                    }
                    Item {
                        x: table.columnX(5)
                        width: table.flex[5] * table.unit
                        height: parent.height
                        Rectangle {
                            objectName: "utilizationPill"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: pillText.implicitWidth + Ui.w(12)
                            height: pillText.implicitHeight + Ui.h(4)
                            radius: Ui.r(4)
                            color: Theme.withAlpha(Theme.accent, row.modelData.fill)
                            Text {
                                id: pillText
                                anchors.centerIn: parent
                                text: row.modelData.utilization
                                textFormat: Text.PlainText
                                color: Theme.reportInk
                                font: Theme.font("bodyStrong", Ui.sx)
                            }
                        }
                    }
                    Rectangle {
                        objectName: "resourceRowDivider"
                        visible: row.index < table.rows.length - 1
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

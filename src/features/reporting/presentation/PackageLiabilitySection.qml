pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// What the store still owes its customers on sold packages and unused gift certificates, now: the
// outstanding value, the part on expired packages, the unused certificates and the tables of active
// and expired packages (five rows each until shown all). Exported as CSV; not tied to the range.
ReportSummaryFrame {
    id: section
    required property ReportsScreenViewModel vm
    title: Loc.tr3("Package Liability", "套餐負債", "套餐负债")
    icon: "sparkle"
    headerName: "packageHeader"
    readonly property var view: figures.view
    readonly property var flex: [3, 3, 2, 2, 2, 2]

    component PackageTable: Column {
        id: table
        property var model: ({})
        property bool muted: false
        property string which
        readonly property var rows: model.rows || []
        readonly property real unit: (width - Ui.w(32)) / 14
        function columnX(i) { let x = Ui.w(16); for (let k = 0; k < i; ++k) x += section.flex[k] * unit; return x }
        width: parent ? parent.width : 0
        opacity: muted ? 0.7 : 1
        ReportGlassCard {
            id: tableCard
            width: table.width
            Column {
                width: tableCard.width
                Item {
                    id: headerLine
                    width: parent.width
                    height: Ui.h(36)
                    Repeater {
                        model: [{ "t": Loc.tr3("Customer", "顧客", "顾客"), "a": Text.AlignLeft }, { "t": Loc.tr3("Package", "套餐", "套餐"), "a": Text.AlignLeft },
                                { "t": Loc.tr3("Type", "型別", "型别"), "a": Text.AlignHCenter }, { "t": Loc.tr3("Remaining", "剩餘", "剩余"), "a": Text.AlignRight },
                                { "t": Loc.tr3("Expiry", "到期日", "到期日"), "a": Text.AlignRight }, { "t": Loc.tr3("Outstanding", "未消化", "未消化"), "a": Text.AlignRight }]
                        delegate: Text {
                            required property var modelData
                            required property int index
                            x: table.columnX(index)
                            width: section.flex[index] * table.unit - Ui.w(4)
                            anchors.verticalCenter: headerLine.verticalCenter
                            horizontalAlignment: modelData.a
                            text: String(modelData.t).toUpperCase()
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
                        id: line
                        required property var modelData
                        required property int index
                        objectName: "packageRow-" + table.which + "-" + index
                        width: tableCard.width
                        height: Ui.h(40)
                        readonly property var cells: [modelData.customer, modelData.package, modelData.type, modelData.remaining, modelData.expiry, modelData.outstanding]
                        readonly property var aligns: [Text.AlignLeft, Text.AlignLeft, Text.AlignHCenter, Text.AlignRight, Text.AlignRight, Text.AlignRight]
                        Repeater {
                            model: 6
                            delegate: Text {
                                required property int index
                                x: table.columnX(index)
                                width: section.flex[index] * table.unit - Ui.w(4)
                                anchors.verticalCenter: line.verticalCenter
                                horizontalAlignment: line.aligns[index]
                                text: line.cells[index]
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: (index === 0 || index === 5) && !(table && table.muted) ? Theme.reportInk : Theme.reportMuted
                                font: Theme.font(index === 5 ? "bodyStrong" : "inputLabel", Ui.sx)
                            }
                        }
                        Rectangle {
                            visible: line.index < table.rows.length - 1 || (table.model.hidden || 0) > 0
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 1
                            color: Theme.reportHairline
                        }
                    }
                }
                Item {
                    visible: (table.model.link || "").length > 0
                    width: parent.width
                    height: visible ? Ui.h(40) : 0
                    Text {
                        objectName: "packageTableLink-" + table.which
                        anchors.centerIn: parent
                        text: table.model.link || ""
                        color: Theme.accent
                        font: Theme.font("linkStrong", Ui.sx)
                        MouseArea { anchors.fill: parent; anchors.margins: -Ui.h(8); cursorShape: Qt.PointingHandCursor; onClicked: section.vm.togglePackageTable(table.which) }
                    }
                }
            }
        }
    }

    ReportEmptyState { visible: section.view.empty === true; width: section.width }
    Column {
        visible: section.view.empty === false
        width: section.width
        spacing: Ui.h(8)
        Row {
            id: tilesRow
            width: parent.width
            spacing: Ui.w(16)
            Repeater {
                model: [{ "label": Loc.tr3("Outstanding", "未消化", "未消化"), "value": section.view.outstanding || "", "icon": "money", "muted": false },
                        { "label": Loc.tr3("Expired Outstanding", "已過期未消化", "已过期未消化"), "value": section.view.expiredOutstanding || "", "icon": "calendar", "muted": true }]
                delegate: ReportGlassCard {
                    id: liabilityTile
                    required property var modelData
                    width: (tilesRow.width - Ui.w(16)) / 2
                    inset: Ui.w(16)
                    Row {
                        spacing: Ui.w(8)
                        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: liabilityTile.modelData.icon; size: Ui.r(18); color: liabilityTile.modelData.muted ? Theme.reportMuted : Theme.accent }
                        Column {
                            Text { text: liabilityTile.modelData.value; textFormat: Text.PlainText; color: liabilityTile.modelData.muted ? Theme.reportMuted : Theme.reportInk; font: Theme.font("bodyCompactBold", Ui.sx) }
                            Text { text: liabilityTile.modelData.label; textFormat: Text.PlainText; color: Theme.reportMuted; font: Theme.font("caption", Ui.sx) }
                        }
                    }
                }
            }
        }
        Text {
            objectName: "packageVouchers"
            visible: text.length > 0
            text: section.view.vouchers || ""
            textFormat: Text.PlainText
            color: Theme.reportMuted
            font: Theme.font("caption", Ui.sx)
        }
        Item { width: 1; height: Ui.h(8) }
        Text {
            visible: (section.view.activeTable ? section.view.activeTable.count : 0) > 0
            text: Loc.tr3("Active", "生效中", "生效中")
            color: Theme.reportMuted
            font: Theme.font("reportTileLabel", Ui.sx)
        }
        PackageTable { visible: (section.view.activeTable ? section.view.activeTable.count : 0) > 0; model: section.view.activeTable || ({}); which: "active" }
        Item { width: 1; height: Ui.h(8); visible: (section.view.activeTable ? section.view.activeTable.count : 0) > 0 }
        Text {
            visible: (section.view.expiredTable ? section.view.expiredTable.count : 0) > 0
            text: Loc.tr3("Expired", "已過期", "已过期")
            color: Theme.reportMuted
            font: Theme.font("reportTileLabel", Ui.sx)
        }
        PackageTable { visible: (section.view.expiredTable ? section.view.expiredTable.count : 0) > 0; model: section.view.expiredTable || ({}); which: "expired"; muted: true }
    }
}

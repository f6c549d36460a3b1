pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The loyalty programme over the range: points earned and redeemed, the value redeemed and the
// members who took part. Printed as a receipt or PDF while a summary is held.
ReportSummaryFrame {
    id: section
    title: Loc.tr3("Loyalty Points", "點數", "点数")
    icon: "star"
    headerName: "loyaltyHeader"
    readonly property var view: figures.view

    ReportEmptyState { visible: section.view.empty === true; width: section.width }
    Column {
        visible: section.view.empty === false
        width: section.width
        spacing: Ui.h(16)
        Row {
            id: pointsRow
            width: parent.width
            spacing: Ui.w(16)
            Repeater {
                model: [{ "label": Loc.tr3("Earned", "累積", "累积"), "value": section.view.earned || "", "icon": "add-circle", "positive": true },
                        { "label": Loc.tr3("Redeemed", "兌換", "兑换"), "value": section.view.redeemed || "", "icon": "minus-circle", "positive": false }]
                delegate: Rectangle {
                    id: points
                    required property var modelData
                    readonly property color accent: modelData.positive ? Theme.reportPositive : Theme.accent
                    width: (pointsRow.width - Ui.w(16)) / 2
                    height: pointsColumn.implicitHeight + 2 * Ui.h(16)
                    radius: Ui.r(14)
                    color: Theme.reportTileFill
                    border.width: 1.5
                    border.color: Theme.withAlpha(accent, 0.3)
                    Column {
                        id: pointsColumn
                        x: Ui.w(16)
                        y: Ui.h(16)
                        spacing: Ui.h(4)
                        AppIcon { name: points.modelData.icon; size: Ui.r(18); color: points.accent }
                        Text { text: points.modelData.value; textFormat: Text.PlainText; color: Theme.reportInk; font: Theme.font("toastTitle", Ui.sx) }
                        Text { text: String(points.modelData.label).toUpperCase(); textFormat: Text.PlainText; color: Theme.reportMuted; font: Theme.font("reportTileLabel", Ui.sx) }
                    }
                }
            }
        }
        KpiTileGrid { tiles: section.view.tiles || []; tileColumns: 2 }
    }
}

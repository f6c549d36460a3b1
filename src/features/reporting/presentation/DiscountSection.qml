pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// What the range gave away in discounts: the total, manual and cash discount tiles, the number of
// discounted tickets and a note on how discounts are counted. Printed as a receipt or PDF.
ReportSummaryFrame {
    id: section
    title: Loc.tr3("Discounts", "折扣", "折扣")
    icon: "tag"
    headerName: "discountHeader"
    readonly property var view: figures.view

    ReportEmptyState { visible: section.view.empty === true; width: section.width }
    Column {
        visible: section.view.empty === false
        width: section.width
        spacing: Ui.h(8)
        KpiTileGrid { tiles: section.view.tiles || []; tileColumns: 2 }
        Text {
            objectName: "discountCaption"
            text: section.view.caption || ""
            textFormat: Text.PlainText
            color: Theme.reportMuted
            font: Theme.font("caption", Ui.sx)
        }
        Rectangle {
            width: parent.width
            height: note.implicitHeight + 2 * Ui.h(8)
            radius: Ui.r(8)
            color: Theme.withAlpha(Theme.accent, 0.04)
            Row {
                x: Ui.w(12)
                anchors.verticalCenter: parent.verticalCenter
                spacing: Ui.w(8)
                AppIcon { name: "info"; size: Ui.r(14); color: Theme.withAlpha(Theme.accent, 0.7) }
                Text {
                    id: note
                    text: Loc.tr3("Discount snapshot at sale time; not reversed on refund", "折扣金額為成交當下快照；退款不沖回",
                                  "折扣金额为成交当下快照；退款不冲回")
                    color: Theme.reportMuted
                    font: Theme.font("fineprint", Ui.sx)
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// One visit in the side drawer, with a reprint of its receipt. It answers the ticket to open on the
// tickets screen ("View full ticket"), or nothing when it is closed.
CustomersSideDrawer {
    id: drawer
    required property CustomerVisitDetailViewModel vm
    readonly property var visit: vm.visit
    objectName: "customerVisitDetailDrawer"
    title: Loc.tr3("Visit Detail", "到店明細", "到店明细")
    secondaryText: Loc.tr3("Close", "關閉", "关闭")
    primaryText: Loc.tr3("Print Receipt", "列印收據", "列印收据")
    primaryKey: "visitDetailPrint"
    primaryEnabled: visit.ticketId !== undefined
    onCloseRequested: vm.close()
    onSecondary: vm.close()
    onPrimary: vm.printReceipt()
    Connections {
        target: drawer.vm
        function onClosed() { drawer.answer(undefined) }
    }

    Repeater {
        model: [[Loc.tr3("Date", "日期", "日期"), drawer.visit.date], [Loc.tr3("Services", "服務", "服务"), drawer.visit.services],
                [Loc.tr3("Staff", "技師", "技师"), drawer.visit.staff], [Loc.tr3("Payment", "付款方式", "付款方式"), drawer.visit.payMethods],
                [Loc.tr3("Paid by", "付款人", "付款人"), drawer.visit.paidBy], [Loc.tr3("Total", "總額", "总额"), drawer.visit.total]]
        Column {
            id: visitField
            required property var modelData
            visible: modelData[1] !== undefined && modelData[1] !== ""
            width: parent.width
            spacing: Ui.h(Theme.space2xs)
            Text { text: visitField.modelData[0]; color: Theme.mutedText; font: Theme.font("captionStrong", Ui.sx) }
            Text { width: parent.width; wrapMode: Text.Wrap; text: visitField.modelData[1] === undefined ? "" : visitField.modelData[1]; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("bodyLarge", Ui.sx) }
        }
    }
    Text {
        objectName: "visitDetailOpenTicket"
        visible: drawer.visit.ticketId !== undefined
        text: Loc.tr3("View full ticket →", "查看完整訂單 →", "查看完整订单 →")
        color: Theme.accent
        font: Theme.font("rowAction", Ui.sx)
        MouseArea { anchors.fill: parent; anchors.margins: -Ui.r(12); onClicked: drawer.answer(drawer.visit.ticketId) }
    }
}

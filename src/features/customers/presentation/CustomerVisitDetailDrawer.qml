pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// One visit in the side drawer, read from its ticket, with a reprint of its receipt. It answers the
// ticket to open on the tickets screen ("View full ticket"), or nothing when it is closed.
CustomersSideDrawer {
    id: drawer
    required property CustomerVisitDetailViewModel vm
    readonly property var visit: vm.body
    readonly property bool ready: vm.state === "ready"
    objectName: "customerVisitDetailDrawer"
    title: Loc.tr3("Visit Detail", "到店明細", "到店明细")
    secondaryText: Loc.tr3("Close", "關閉", "关闭")
    primaryText: Loc.tr3("Print Receipt", "列印收據", "打印收据")
    primaryKey: "visitDetailPrint"
    primaryEnabled: ready
    onCloseRequested: vm.close()
    onSecondary: vm.close()
    onPrimary: vm.printReceipt()
    Connections {
        target: drawer.vm
        function onClosed() { drawer.answer(undefined) }
    }

    component Divider: Rectangle { width: parent ? parent.width : 0; height: 1; color: Theme.divider }
    component Heading: Text { color: Theme.text; font: Theme.font("bodyStrong", Ui.sx); topPadding: Ui.h(Theme.spaceSm) }
    component Figure: Item {
        id: figure
        property string label
        property string value
        property string key
        property bool strong: false
        width: parent ? parent.width : 0
        height: Math.max(figureLabel.implicitHeight, figureValue.implicitHeight) + Ui.h(Theme.space2xs)
        Text { id: figureLabel; anchors.left: parent.left; anchors.right: figureValue.left; elide: Text.ElideRight; text: figure.label; textFormat: Text.PlainText; color: figure.strong ? Theme.text : Theme.mutedText; font: Theme.font(figure.strong ? "bodyStrong" : "bodyMedium", Ui.sx) }
        Text { id: figureValue; objectName: figure.key; anchors.right: parent.right; text: figure.value; textFormat: Text.PlainText; color: Theme.text; font: Theme.font(figure.strong ? "bodyStrong" : "bodyMedium", Ui.sx) }
    }

    BusyIndicator {
        objectName: "visitDetailLoading"
        visible: drawer.vm.state === "loading"
        running: visible
        anchors.horizontalCenter: parent.horizontalCenter
        palette.dark: Theme.accent
    }
    Text {
        objectName: "visitDetailError"
        visible: drawer.vm.state === "error"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: Loc.tr3("We couldn't load this visit.", "無法載入這筆到店紀錄。", "无法载入这笔到店纪录。")
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Column {
        objectName: "visitDetailBody"
        visible: drawer.ready
        width: parent.width
        spacing: Ui.h(Theme.spaceSm)
        Item {
            width: parent.width
            height: Math.max(headerText.implicitHeight, chip.height)
            Column {
                id: headerText
                anchors.left: parent.left
                anchors.right: chip.left
                Text { objectName: "visitDetailWhen"; text: drawer.visit.when || ""; color: Theme.text; font: Theme.font("bodyStrong", Ui.sx) }
                Text { objectName: "visitDetailOrderNumber"; text: drawer.visit.number || ""; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
            }
            VisitStatusChip { id: chip; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; text: Loc.tr3("Completed", "已完成", "已完成") }
        }
        Divider {}
        Column {
            visible: (drawer.visit.staff || []).length > 0
            width: parent.width
            spacing: Ui.h(Theme.space2xs)
            Heading { text: Loc.tr3("Service Staff", "服務技師", "服务技师") }
            Repeater {
                model: drawer.visit.staff || []
                Text { required property string modelData; text: modelData; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("bodyMedium", Ui.sx) }
            }
            Item { width: 1; height: Ui.h(Theme.spaceXs) }
            Divider {}
        }
        Heading { text: Loc.tr3("Services & Items", "服務與商品", "服务与商品") }
        Repeater {
            model: drawer.visit.lines || []
            Column {
                id: visitLine
                required property var modelData
                required property int index
                objectName: "visitDetailLine-" + index
                width: parent.width
                spacing: Ui.h(Theme.space3xs)
                Figure { label: visitLine.modelData.label; value: visitLine.modelData.amount; strong: true }
                Repeater {
                    model: visitLine.modelData.extras
                    Text {
                        id: lineNote
                        required property var modelData
                        objectName: lineNote.modelData.key
                        width: visitLine.width
                        wrapMode: Text.Wrap
                        text: lineNote.modelData.text
                        textFormat: Text.PlainText
                        color: Theme.mutedText
                        font.italic: lineNote.modelData.italic
                        font.pixelSize: Theme.font("caption", Ui.sx).pixelSize
                        font.weight: Theme.font("caption", Ui.sx).weight
                    }
                }
            }
        }
        Divider {}
        Heading { text: Loc.tr3("Payment Breakdown", "付款明細", "付款明细") }
        Repeater {
            model: drawer.visit.breakdown || []
            Figure { required property var modelData; label: modelData.label; value: modelData.value; key: modelData.key }
        }
        Divider {}
        Figure { label: Loc.tr3("Total Charged", "實收總額", "实收总额"); value: drawer.visit.total || ""; key: "visitDetailTotal"; strong: true }
        Figure { visible: (drawer.visit.pointsEarned || "") !== ""; label: Loc.tr3("Points earned", "獲得點數", "获得点数"); value: drawer.visit.pointsEarned || ""; key: "visitDetailPointsEarned" }
        Column {
            visible: (drawer.visit.payments || []).length > 0
            width: parent.width
            spacing: Ui.h(Theme.spaceSm)
            Divider {}
            Heading { text: Loc.tr3("Payment Method", "付款方式", "付款方式") }
            Repeater {
                model: drawer.visit.payments || []
                Figure { required property var modelData; required property int index; label: modelData.label; value: modelData.amount; key: "visitDetailPayment-" + index }
            }
        }
        Column {
            visible: (drawer.visit.notes || "") !== ""
            width: parent.width
            spacing: Ui.h(Theme.spaceSm)
            Divider {}
            Heading { text: Loc.tr3("Visit Notes", "到店備註", "到店备注") }
            Text { objectName: "visitDetailNotes"; width: parent.width; wrapMode: Text.Wrap; text: drawer.visit.notes || ""; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("bodyMedium", Ui.sx) }
        }
        Text {
            objectName: "visitDetailOpenTicket"
            topPadding: Ui.h(Theme.spaceLg)
            text: Loc.tr3("View full ticket →", "查看完整訂單 →", "查看完整订单 →")
            color: Theme.accent
            font: Theme.font("rowAction", Ui.sx)
            MouseArea { anchors.fill: parent; anchors.margins: -Ui.r(12); onClicked: drawer.answer(drawer.visit.ticketId) }
        }
    }
}

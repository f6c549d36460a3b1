pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The close-out report of one cash session (revenue, payments, unbooked card activity, staff
// earnings) beside its cash column; in close mode the cash column counts the drawer and closes.
Rectangle {
    id: screen
    objectName: "sessionCloseoutScreen"
    required property SessionCloseoutViewModel vm
    color: Theme.pageBackground
    Component.onCompleted: vm.reload()

    BusyIndicatorDots { anchors.centerIn: parent; visible: screen.vm.reportQuery.loading && !screen.vm.reportQuery.ready }
    Text {
        objectName: "closeoutLoadFailed"
        anchors.centerIn: parent
        visible: screen.vm.reportQuery.failed
        text: Loc.tr3("Couldn't load the report", "無法載入報表", "无法载入报表")
        color: Theme.mutedText
        font: Theme.font("bodyLarge", Ui.sx)
    }

    component Card: Rectangle {
        default property alias content: inner.data
        id: card
        property string heading
        width: parent ? parent.width : 0
        implicitHeight: inner.implicitHeight + Ui.h(32)
        radius: Ui.r(12)
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.cardOutline
        Column {
            id: inner
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.r(16) }
            spacing: Ui.h(6)
            Text {
                visible: text.length > 0
                text: card.heading
                color: Theme.text
                font: Theme.font("titleMedium", Ui.sx)
            }
        }
    }
    component FigureRow: Item {
        id: figure
        property var row
        width: parent ? parent.width : 0
        height: Ui.h(26)
        Text {
            anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter
            text: figure.row.label
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Text {
            anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
            text: figure.row.value
            color: Theme.text
            font: Theme.font(figure.row.strong ? "toastTitle" : "bodyLarge", Ui.sx)
        }
    }

    Item {
        anchors.fill: parent
        // A reload keeps the report it had on screen.
        visible: screen.vm.reportQuery.ready || (screen.vm.reportQuery.loading && screen.vm.revenueSection.state === "ready")

        Row {
            id: header
            x: Ui.w(16); y: Ui.h(12)
            width: parent.width - Ui.w(32)
            spacing: Ui.w(12)
            IconActionButton {
                objectName: "closeoutBack"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "chevron-left"
                onTapped: screen.vm.back()
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: header.width - Ui.w(56) - printButton.width - pdfButton.width - Ui.w(36)
                Text {
                    objectName: "closeoutTitle"
                    width: parent.width
                    text: screen.vm.title
                    elide: Text.ElideRight
                    color: Theme.text
                    font: Theme.font("appBarTitle", Ui.sx)
                }
                Text {
                    objectName: "closeoutByLine"
                    width: parent.width
                    visible: text.length > 0
                    text: screen.vm.byLine
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.mutedText
                    font: Theme.font("bodyCompact", Ui.sx)
                }
                Text {
                    objectName: "closeoutNotesLine"
                    width: parent.width
                    visible: text.length > 0
                    text: screen.vm.notesLine
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.mutedText
                    font: Theme.font("bodyCompact", Ui.sx)
                }
            }
            KitButton {
                id: printButton
                objectName: "closeoutPrint"
                anchors.verticalCenter: parent.verticalCenter
                text: Loc.tr3("Print close-out report", "列印結班報表", "打印结班报表")
                onClicked: screen.vm.printReceipt()
            }
            KitButton {
                id: pdfButton
                objectName: "closeoutPdf"
                anchors.verticalCenter: parent.verticalCenter
                text: Loc.tr3("Print / Save PDF", "列印 / 儲存 PDF", "打印 / 保存 PDF")
                onClicked: screen.vm.printPdf()
            }
        }

        Flickable {
            id: reportColumn
            anchors { left: parent.left; top: header.bottom; bottom: parent.bottom; right: cashColumn.left
                      leftMargin: Ui.w(16); topMargin: Ui.h(12); rightMargin: Ui.w(16) }
            contentHeight: reportItems.implicitHeight + Ui.h(16)
            clip: true
            Column {
                id: reportItems
                width: reportColumn.width
                spacing: Ui.h(12)
                RevenueSection {
                    objectName: "closeoutRevenue"
                    width: reportItems.width
                    figures: screen.vm.revenueSection
                }
                PaymentsSection {
                    objectName: "closeoutPayments"
                    width: reportItems.width
                    figures: screen.vm.paymentsSection
                }
                UnbookedCardMemo { width: parent.width; vm: screen.vm }
                Card {
                    objectName: "closeoutStaffEarnings"
                    heading: Loc.tr3("Staff earnings", "員工業績", "员工业绩")
                    Text {
                        objectName: "closeoutNoStaff"
                        visible: screen.vm.staffRows.length === 0
                        text: "—"
                        color: Theme.mutedText
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                    Repeater {
                        model: screen.vm.staffRows.length > 0
                               ? [{ header: true, name: "", sales: Loc.tr3("Sales", "銷售", "销售"),
                                    commission: Loc.tr3("Commission", "佣金", "佣金"), tips: Loc.tr3("Tips", "小費", "小费"),
                                    total: Loc.tr3("Total", "合計", "合计") }, ...screen.vm.staffRows]
                               : []
                        Row {
                            id: staffLine
                            required property var modelData
                            readonly property var line: modelData
                            readonly property real unit: parent ? parent.width / 11 : 0
                            Text { width: staffLine.unit * 3; text: staffLine.line.name; textFormat: Text.PlainText; elide: Text.ElideRight
                                   color: Theme.text; font: Theme.font("rowAction", Ui.sx) }
                            Repeater {
                                model: ["sales", "commission", "tips", "total"]
                                Text {
                                    id: figureCell
                                    required property string modelData
                                    width: staffLine.unit * 2
                                    horizontalAlignment: Text.AlignRight
                                    text: staffLine.line[figureCell.modelData]
                                    color: staffLine.line.header ? Theme.mutedText : Theme.text
                                    font: Theme.font(figureCell.modelData === "total" && !staffLine.line.header
                                                     ? "bodyCompactBold" : "bodyCompact", Ui.sx)
                                }
                            }
                        }
                    }
                }
            }
        }

        Flickable {
            id: cashColumn
            anchors { right: parent.right; top: header.bottom; bottom: parent.bottom; rightMargin: Ui.w(16); topMargin: Ui.h(12) }
            width: Ui.w(320)
            contentHeight: cashItems.implicitHeight + Ui.h(16)
            clip: true
            Column {
                id: cashItems
                width: cashColumn.width
                spacing: Ui.h(12)
                Card {
                    CashReconciliationPanel { width: parent.width; vm: screen.vm }
                }
                KitButton {
                    objectName: "closeoutEnterClose"
                    width: parent.width
                    visible: screen.vm.closeButtonShown
                    filled: true
                    text: Loc.tr3("Close-out", "結班", "结班")
                    onClicked: screen.vm.enterCloseMode()
                    // Where a guided tour shows the day's close.
                    TourAnchor {
                        anchors.fill: parent
                        anchorKey: screen.vm.closeButtonShown ? "session.close_button" : ""
                    }
                    AppIcon {
                        anchors.left: parent.left; anchors.leftMargin: Ui.w(16); anchors.verticalCenter: parent.verticalCenter
                        name: "lock"; size: Ui.r(18); color: Theme.onPrimary
                    }
                }
            }
        }
    }
}

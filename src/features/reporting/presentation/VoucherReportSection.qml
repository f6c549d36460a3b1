pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The period's gift certificates: sold, redeemed, refunded and unused now, then those sold in the
// period by status and search, five at a time until shown whole, with links to their tickets and,
// for staff who manage gift cards, to their records.
Column {
    id: section
    required property VoucherReportSectionModel vm
    width: parent ? parent.width : implicitWidth
    spacing: Ui.h(16)

    ReportSectionHeader {
        objectName: "vouchersHeader"
        title: Loc.tr3("Gift Certificates", "服務券清單", "服务券清单")
        icon: "ticket"
        canExport: section.vm.hasValue
        onExportCsv: section.vm.exportCsv()
    }

    Item {
        width: section.width
        implicitHeight: section.vm.summaryState === "ready" ? tiles.implicitHeight
                      : section.vm.summaryState === "failed" ? summaryFailed.implicitHeight : Ui.h(30)
        Skeleton {
            objectName: "voucherReportSummaryLoading"
            visible: section.vm.summaryState === "loading"
            width: Ui.w(160)
            height: Ui.h(14)
        }
        ReportErrorState { id: summaryFailed; visible: section.vm.summaryState === "failed"; width: parent.width; compact: true; onRetry: section.vm.retry() }
        KpiTileGrid {
            id: tiles
            visible: section.vm.summaryState === "ready"
            width: parent.width
            tiles: section.vm.tiles
            tileColumns: width >= 600 ? 4 : 2
        }
    }

    Row {
        spacing: Ui.w(8)
        Text {
            text: Loc.tr3("Sold in this period", "期間內賣出", "期间内卖出")
            color: Theme.reportInk
            font: Theme.font("bodyStrong", Ui.sx)
        }
        Text {
            objectName: "voucherCount"
            text: section.vm.countText
            textFormat: Text.PlainText
            color: Theme.reportMuted
            font: Theme.font("caption", Ui.sx)
        }
    }

    Flow {
        width: section.width
        spacing: Ui.w(8)
        Repeater {
            model: section.vm.chips
            delegate: VoucherStatusFilterChip {
                required property var modelData
                objectName: "voucherStatus_" + modelData.status
                label: modelData.label
                selected: modelData.selected
                onTapped: section.vm.toggleStatus(modelData.status)
            }
        }
    }
    Rectangle {
        width: Math.min(section.width, Ui.w(480))
        implicitHeight: Ui.h(44)
        radius: Ui.r(Theme.radiusLg)
        color: Theme.inputFill
        border.width: search.activeFocus ? 2 : 1
        border.color: search.activeFocus ? Theme.accent : Theme.controlOutline
        TextField {
            id: search
            objectName: "voucherSearch"
            anchors.left: parent.left
            anchors.right: go.left
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: Ui.w(Theme.spaceMd)
            background: null
            color: Theme.text
            placeholderText: Loc.tr3("Serial, presented by or recipient", "序號、送禮人或收禮人", "序号、送礼人或收礼人")
            placeholderTextColor: Theme.hintText
            font: Theme.font("bodyCompact", Ui.sx)
            text: section.vm.searchText
            EnterKey.type: Qt.EnterKeySearch
            onTextEdited: section.vm.setSearchText(text)
            onAccepted: section.vm.submitSearch()
        }
        IconActionButton {
            id: go
            objectName: "voucherSearchGo"
            anchors.right: parent.right
            anchors.rightMargin: Ui.w(Theme.spaceXs)
            anchors.verticalCenter: parent.verticalCenter
            iconName: "search"
            Accessible.name: Loc.tr3("Search", "搜尋", "搜索")
            onTapped: section.vm.submitSearch()
        }
    }

    ReportSectionStates {
        figures: section.vm
        Column {
            width: section.width
            spacing: Ui.h(8)
            ReportEmptyState { visible: section.vm.listEmpty && !section.vm.filtered; width: parent.width }
            Text {
                objectName: "voucherNoMatch"
                visible: section.vm.listEmpty && section.vm.filtered
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                topPadding: Ui.h(24)
                bottomPadding: Ui.h(24)
                text: Loc.tr3("No Gift Certificates match these filters.", "沒有符合條件的服務券。", "没有符合条件的服务券。")
                color: Theme.reportMuted
                font: Theme.font("hint", Ui.sx)
            }
            ReportGlassCard {
                visible: !section.vm.listEmpty
                width: parent.width
                inset: Ui.r(8)
                VoucherListTable {
                    objectName: "voucherReportTable"
                    width: parent.width
                    model: section.vm.table
                    opensTickets: true
                    opensRecords: section.vm.opensRecords
                    onTicketTapped: (ticketId) => section.vm.openTicket(ticketId)
                    onRecordTapped: (certificateId) => section.vm.openRecord(certificateId)
                }
            }
            Button {
                objectName: section.vm.expanded ? "voucherShowLess" : "voucherShowMore"
                visible: section.vm.moreText.length > 0
                width: parent.width
                flat: true
                text: section.vm.moreText
                onClicked: section.vm.toggleExpanded()
            }
        }
    }
}

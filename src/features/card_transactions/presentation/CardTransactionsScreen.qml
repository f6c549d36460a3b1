pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// The card journal: the open batch or a date range, searched and filtered, with the batch figures
// above the list and the selected row's panel beside it.
Rectangle {
    id: screen
    objectName: "cardTransactionsScreen"
    required property CardTransactionsViewModel vm
    color: Theme.pageBackground

    // New arguments of the route reach the screen on show (a second deep link keeps the view,
    // the filters and the selection).
    readonly property bool takesArguments: true
    function takeArguments(args) { screen.vm.setUnbookedRequest(args.unbookedRequest) }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Ui.r(Theme.spaceXl)
        spacing: Ui.h(Theme.spaceMd)

        // A batch the terminal closed that the primary never recorded.
        Rectangle {
            objectName: "pendingBatchCloseBanner"
            visible: screen.vm.pendingRecord
            Layout.fillWidth: true
            implicitHeight: Ui.h(64)
            radius: Ui.r(Theme.radiusLg)
            color: Theme.withAlpha(Theme.danger, 0.10)
            border.width: 1
            border.color: Theme.withAlpha(Theme.danger, 0.45)
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Ui.w(Theme.spaceLg)
                anchors.rightMargin: Ui.w(Theme.spaceSm)
                Text {
                    Layout.fillWidth: true
                    text: Loc.tr3("A batch closed on the terminal but was never recorded.",
                                  "有一筆批次已在終端機結算，但尚未記錄。", "有一笔批次已在终端机结算，但尚未记录。")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.danger
                    font: Theme.font("labelStrong", Ui.sx)
                }
                Rectangle {
                    objectName: "retryPendingRecord"
                    implicitWidth: retryRow.implicitWidth + Ui.w(32)
                    implicitHeight: Ui.h(48)
                    radius: Ui.r(Theme.radiusLg)
                    color: Theme.accent
                    Row {
                        id: retryRow
                        anchors.centerIn: parent
                        spacing: Ui.w(Theme.spaceXs)
                        AppIcon { name: "refresh"; size: Ui.r(18); color: Theme.onPrimary; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Loc.tr3("Retry recording", "重試記錄", "重试记录")
                            textFormat: Text.PlainText
                            color: Theme.onPrimary
                            font: Theme.font("filledButton", Ui.sx)
                        }
                    }
                    MouseArea { anchors.fill: parent; onClicked: screen.vm.retryPendingRecord() }
                }
            }
        }
        // This device's card payments the main device has no record of.
        UnrecordedCardOpsBanner {
            Layout.fillWidth: true
            ops: screen.vm.unrecorded
        }
        // Card charges the terminal approved that no bill records.
        UnbookedChargesBanner {
            Layout.fillWidth: true
            queue: screen.vm.unbooked
        }

        CardBatchSummaryBar {
            Layout.fillWidth: true
            visible: screen.vm.tab !== CardTransactionsViewModel.Online
            vm: screen.vm
        }

        // The Online Transactions view fills the rest, with the view switch in its top row. A Repeater
        // of one, not a Loader: Qt 6.4's Loader refuses a component of a bound file.
        Item {
            objectName: "onlineTransactionsHost"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: screen.vm.onlineShown
            Repeater {
                model: screen.vm.onlineShown ? 1 : 0
                delegate: OnlineTransactionsPage {
                    anchors.fill: parent
                    vm: screen.vm.online
                    header: ViewSwitch {}
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: screen.vm.tab !== CardTransactionsViewModel.Online
            spacing: Ui.w(Theme.spaceLg)

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: Ui.h(Theme.spaceSm)

                RowLayout {
                    Layout.fillWidth: true
                    spacing: Ui.w(Theme.spaceSm)
                    ViewSwitch {}
                    // The date badge: when the open batch opened, or the History range.
                    Rectangle {
                        objectName: "batchDateBadge"
                        visible: screen.vm.dateBadgeShown
                        implicitWidth: badgeRow.implicitWidth + Ui.w(24)
                        implicitHeight: Ui.h(48)
                        radius: Ui.r(Theme.radiusLg)
                        color: Theme.surface
                        border.width: 1
                        border.color: Theme.border
                        Row {
                            id: badgeRow
                            anchors.centerIn: parent
                            spacing: Ui.w(Theme.spaceXs)
                            AppIcon { name: "calendar"; size: Ui.r(18); color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                objectName: "batchDateBadgeText"
                                anchors.verticalCenter: parent.verticalCenter
                                text: screen.vm.dateBadgeText
                                textFormat: Text.PlainText
                                color: Theme.text
                                font: Theme.font("bodyLarge", Ui.sx)
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: screen.vm.tab !== CardTransactionsViewModel.OpenBatch
                            onClicked: screen.vm.pickHistory()
                        }
                    }
                    Item { Layout.fillWidth: true }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: Ui.w(Theme.spaceSm)
                    Rectangle {
                        id: statusButton
                        objectName: "statusFilterButton"
                        implicitWidth: statusRow.implicitWidth + Ui.w(24)
                        implicitHeight: Ui.h(48)
                        radius: Ui.r(Theme.radiusLg)
                        color: Theme.surface
                        border.width: 1
                        border.color: screen.vm.statusFilter >= 0 ? Theme.accent : Theme.border
                        Row {
                            id: statusRow
                            anchors.centerIn: parent
                            spacing: Ui.w(Theme.spaceXs)
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: Loc.tr3("Status", "狀態", "状态")
                                textFormat: Text.PlainText
                                color: Theme.text
                                font: Theme.font("bodyLarge", Ui.sx)
                            }
                            AppIcon { name: "chevron-down"; size: Ui.r(16); color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: statusMenu.visible ? statusMenu.close() : statusMenu.open()
                        }
                        KitMenu {
                            id: statusMenu
                            opener: statusButton
                            width: Ui.w(220)
                            StatusChoice { objectName: "statusAll"; value: -1; label: Loc.tr3("All statuses", "全部狀態", "全部状态") }
                            StatusChoice { objectName: "statusUnsettled"; value: 0; label: Loc.tr3("Unsettled", "未結算", "未结算"); dot: Theme.warning }
                            StatusChoice { objectName: "statusSettled"; value: 1; label: Loc.tr3("Settled", "已結算", "已结算"); dot: Theme.success }
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: Ui.h(48)
                        radius: Ui.r(Theme.radiusLg)
                        color: Theme.inputFill
                        border.width: 1
                        border.color: Theme.border
                        AppIcon {
                            id: searchIcon
                            anchors.left: parent.left
                            anchors.leftMargin: Ui.w(Theme.spaceMd)
                            anchors.verticalCenter: parent.verticalCenter
                            name: "search"; size: Ui.r(18); color: Theme.mutedText
                        }
                        TextField {
                            id: searchField
                            objectName: "cardTxSearch"
                            anchors.left: searchIcon.right
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            background: null
                            placeholderText: Loc.tr3("Search last4 / auth / order #", "搜尋 末四碼／授權碼／訂單編號",
                                                     "搜寻 末四码／授权码／订单编号")
                            color: Theme.text
                            placeholderTextColor: Theme.hintText
                            font: Theme.font("bodyLarge", Ui.sx)
                            text: screen.vm.searchText
                            onTextEdited: screen.vm.editSearch(text)
                        }
                    }
                }

                // The list area.
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    ListHeader {
                        id: header
                        visible: screen.vm.listState === "rows" || screen.vm.listState === "loading"
                        anchors { left: parent.left; right: parent.right; top: parent.top }
                    }
                    Column {
                        objectName: "cardTxSkeleton"
                        visible: screen.vm.listState === "loading"
                        anchors { left: parent.left; right: parent.right; top: header.bottom; topMargin: Ui.h(4) }
                        spacing: Ui.h(4)
                        Repeater {
                            model: 6
                            delegate: Skeleton { width: parent ? parent.width : 0; height: Ui.h(48); radius: Ui.r(12) }
                        }
                    }
                    Text {
                        objectName: "cardTxLoadFailed"
                        anchors.centerIn: parent
                        visible: screen.vm.listState === "failed"
                        text: Loc.tr3("Couldn't load card transactions", "無法載入信用卡交易", "无法载入信用卡交易")
                        textFormat: Text.PlainText
                        color: Theme.error
                        font: Theme.font("bodyLarge", Ui.sx)
                    }
                    ListView {
                        id: list
                        objectName: "cardTxList"
                        visible: screen.vm.listState === "rows"
                        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom; topMargin: Ui.h(4) }
                        clip: true
                        model: screen.vm.rows
                        reuseItems: true
                        delegate: CardTransactionTile {
                            width: ListView.view ? ListView.view.width : 0
                            onTapped: screen.vm.selectRow(model.rowId)
                        }
                    }
                    Column {
                        anchors.centerIn: parent
                        width: parent.width
                        visible: screen.vm.listState === "empty"
                        spacing: Ui.h(Theme.spaceSm)
                        EmptyPanelState {
                            objectName: "cardTxEmpty"
                            width: parent.width
                            icon: screen.vm.emptyIcon
                            title: screen.vm.emptyTitle
                            message: screen.vm.emptyMessage
                        }
                        KitButton {
                            objectName: "clearCardTxFilters"
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: screen.vm.filtersActive
                            text: Loc.tr3("Clear filters", "清除篩選", "清除筛选")
                            onClicked: screen.vm.clearFilters()
                        }
                    }
                }
            }

            CardBatchPanel {
                Layout.preferredWidth: Ui.w(300)
                Layout.fillHeight: true
                vm: screen.vm
            }
        }
    }

    // The view switch: Current Batch, History and, while the store uses online deposits, Online
    // Transactions with the count of deposits that need staff.
    component ViewSwitch: Rectangle {
        implicitWidth: switchRow.implicitWidth + Ui.w(8)
        implicitHeight: Ui.h(48) + Ui.h(8)
        radius: Ui.r(Theme.radiusLg)
        color: Theme.raisedFill
        border.width: 1
        border.color: Theme.border
        Row {
            id: switchRow
            anchors.centerIn: parent
            ViewChoice {
                objectName: "viewCurrentBatch"
                label: Loc.tr3("Current Batch", "當前批次", "当前批次")
                chosen: screen.vm.tab === CardTransactionsViewModel.OpenBatch
                onTapped: screen.vm.showCurrentBatch()
            }
            ViewChoice {
                objectName: "viewHistory"
                label: Loc.tr3("History", "歷史記錄", "历史记录")
                chosen: screen.vm.tab === CardTransactionsViewModel.ByDate
                onTapped: screen.vm.pickHistory()
            }
            ViewChoice {
                objectName: "viewOnline"
                visible: screen.vm.onlineOffered
                label: Loc.tr3("Online Transactions", "線上交易", "线上交易")
                badge: screen.vm.onlineBadge
                chosen: screen.vm.tab === CardTransactionsViewModel.Online
                onTapped: screen.vm.showOnline()
            }
        }
    }

    component ViewChoice: Rectangle {
        id: choice
        property string label
        property bool chosen: false
        property string badge
        signal tapped()
        implicitWidth: choiceRow.implicitWidth + Ui.w(32)
        implicitHeight: Ui.h(48)
        radius: Ui.r(Theme.radiusMd)
        color: chosen ? Theme.cardSurface : Theme.clear
        Row {
            id: choiceRow
            anchors.centerIn: parent
            spacing: Ui.w(6)
            KitText {
                id: choiceText
                anchors.verticalCenter: parent.verticalCenter
                text: choice.label
                maximumLineCount: 1
                color: choice.chosen ? Theme.text : Theme.mutedText
                font: Theme.font(choice.chosen ? "labelStrong" : "bodyLarge", Ui.sx)
            }
            Rectangle {
                objectName: "online-attention-badge"
                anchors.verticalCenter: parent.verticalCenter
                visible: choice.badge.length > 0
                implicitWidth: Math.max(Ui.r(20), badgeText.implicitWidth + Ui.w(10))
                implicitHeight: Ui.r(20)
                radius: height / 2
                color: Theme.warning
                KitText {
                    id: badgeText
                    textStyle: "captionStrong"
                    anchors.centerIn: parent
                    text: choice.badge
                    color: Theme.onPrimary
                }
            }
        }
        MouseArea { anchors.fill: parent; onClicked: choice.tapped() }
    }

    // One entry of the status menu: a dot of its colour (none for "All statuses", which is drawn in
    // the accent colour), its label and a check mark when it is the filter in force.
    component StatusChoice: Rectangle {
        id: status
        property int value: -1
        property string label
        property color dot: Theme.clear
        readonly property bool current: screen.vm.statusFilter === value
        width: Ui.w(220)
        height: Ui.h(48)
        radius: Ui.r(Theme.radiusSm)
        color: choiceArea.containsMouse ? Theme.raisedFill : Theme.clear
        Row {
            anchors.left: parent.left
            anchors.leftMargin: Ui.w(Theme.spaceLg)
            anchors.verticalCenter: parent.verticalCenter
            spacing: Ui.w(Theme.spaceSm)
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                visible: status.value >= 0
                width: Ui.r(8)
                height: width
                radius: width / 2
                color: status.dot
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: status.label
                textFormat: Text.PlainText
                color: status.value < 0 ? Theme.accent : Theme.text
                font: Theme.font(status.value < 0 ? "labelStrong" : "bodyLarge", Ui.sx)
            }
        }
        AppIcon {
            anchors.right: parent.right
            anchors.rightMargin: Ui.w(Theme.spaceMd)
            anchors.verticalCenter: parent.verticalCenter
            visible: status.current
            name: "check"
            size: Ui.r(18)
            color: Theme.accent
        }
        MouseArea {
            id: choiceArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: {
                statusMenu.close()
                screen.vm.setStatusFilter(status.value)
            }
        }
    }

    component ListHeader: RowLayout {
        height: Ui.h(28)
        spacing: Ui.w(Theme.spaceSm)
        Item { Layout.preferredWidth: Ui.w(4) + Ui.w(Theme.spaceMd) - Ui.w(Theme.spaceSm) }
        HeaderCell { weight: 9; text: Loc.tr3("Date", "日期", "日期") }
        HeaderCell { weight: 8; text: Loc.tr3("Type", "類型", "类型") }
        HeaderCell { weight: 7; text: Loc.tr3("Order #", "訂單號", "订单号") }
        HeaderCell { weight: 10; text: Loc.tr3("Card", "卡片", "卡片") }
        HeaderCell { weight: 8; text: Loc.tr3("Amount", "金額", "金额") }
        HeaderCell { weight: 8; text: Loc.tr3("Tip", "小費", "小费"); horizontalAlignment: Text.AlignRight }
        HeaderCell { weight: 9; text: Loc.tr3("Total", "總額", "总额"); horizontalAlignment: Text.AlignRight }
        HeaderCell { weight: 11; text: Loc.tr3("Status", "狀態", "状态"); horizontalAlignment: Text.AlignHCenter }
        Item { Layout.preferredWidth: Ui.w(Theme.spaceMd) - Ui.w(Theme.spaceSm) }
    }

    component HeaderCell: Text {
        property real weight: 1
        Layout.fillWidth: true
        Layout.preferredWidth: weight
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.mutedText
        font: Theme.font("bodyBold", Ui.sx * 0.9)
    }
}

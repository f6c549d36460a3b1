pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// The Online Transactions view: on the left the online deposits of the chosen status with the
// screen's view switch, Refresh, the filter chips, the list's notices and "Load more"; on the right
// the selected deposit's panel.
Item {
    id: page
    objectName: "onlineTransactionsPage"
    required property OnlineTransactionsViewModel vm
    // The screen's view switch, drawn at the start of the top row.
    property alias header: headerSlot.data

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.rightMargin: Ui.w(Theme.spaceLg)
            spacing: Ui.h(Theme.spaceSm)

            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceSm)
                Item {
                    id: headerSlot
                    implicitWidth: childrenRect.width
                    implicitHeight: childrenRect.height
                }
                Item { Layout.fillWidth: true }
                Rectangle {
                    objectName: "onlineOfflineLabel"
                    visible: page.vm.offline
                    implicitWidth: offlineRow.implicitWidth + 2 * Ui.w(10)
                    implicitHeight: offlineRow.implicitHeight + 2 * Ui.h(4)
                    radius: Ui.r(20)
                    color: Theme.withAlpha(Theme.warning, 0.12)
                    Row {
                        id: offlineRow
                        anchors.centerIn: parent
                        spacing: Ui.w(4)
                        AppIcon { name: "cloud-off"; size: Ui.r(16); color: Theme.warning; anchors.verticalCenter: parent.verticalCenter }
                        KitText {
                            textStyle: "captionStrong"
                            anchors.verticalCenter: parent.verticalCenter
                            text: Loc.tr3("Offline", "離線", "离线")
                            color: Theme.warning
                        }
                    }
                }
                Rectangle {
                    objectName: "onlineRefresh"
                    implicitWidth: Ui.h(48)
                    implicitHeight: Ui.h(48)
                    radius: Ui.r(Theme.radiusLg)
                    color: refreshArea.pressed ? Theme.pressedFill : Theme.clear
                    ToolTip.visible: refreshArea.containsMouse
                    ToolTip.text: Loc.tr3("Refresh", "重新整理", "刷新")
                    AppIcon { anchors.centerIn: parent; name: "refresh"; size: Ui.r(22); color: Theme.text }
                    MouseArea { id: refreshArea; anchors.fill: parent; hoverEnabled: true; onClicked: page.vm.reload() }
                }
            }

            // The status filters, in a strip as wide as they are.
            Rectangle {
                objectName: "onlineFilterChips"
                implicitWidth: chips.implicitWidth + 2 * Ui.w(2)
                implicitHeight: chips.implicitHeight + 2 * Ui.h(2)
                radius: Ui.r(20)
                color: Theme.withAlpha(Theme.onPrimary, Theme.dark ? 0.06 : 0.55)
                border.width: 1
                border.color: Theme.border
                Row {
                    id: chips
                    anchors.centerIn: parent
                    FilterChip { value: 0; objectName: "onlineFilter-all"; label: Loc.tr3("All", "全部", "全部") }
                    FilterChip { value: 1; objectName: "onlineFilter-needsAttention"; label: Loc.tr3("Needs attention", "需要處理", "需要处理") }
                    FilterChip { value: 2; objectName: "onlineFilter-paid"; label: Loc.tr3("Paid", "已付款", "已付款") }
                    FilterChip { value: 3; objectName: "onlineFilter-refunded"; label: Loc.tr3("Refunded", "已退款", "已退款") }
                    FilterChip { value: 4; objectName: "onlineFilter-kept"; label: Loc.tr3("Kept", "已保留", "已保留") }
                }
            }

            // What the list cannot show.
            Notice {
                objectName: "onlineOfflineNotice"
                visible: page.vm.offline
                text: Loc.tr3("Can't reach the online service. Showing the last list; refunds are paused.",
                              "無法連線到線上服務。顯示上次的清單，暫停退款操作。", "无法连接到线上服务。显示上次的清单，暂停退款操作。")
                color: Theme.warning
            }
            Notice {
                objectName: "onlineSkippedNotice"
                visible: text.length > 0
                text: page.vm.skippedNotice
                color: Theme.warning
            }
            Notice {
                objectName: "onlineTruncatedNotice"
                visible: page.vm.truncated
                text: Loc.tr3("More deposits exist — filter by status to see them.", "還有更多定金，請依狀態篩選查看。",
                              "还有更多定金，请按状态筛选查看。")
                color: Theme.mutedText
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ListHeader {
                    id: listHeader
                    visible: page.vm.body === "list" || page.vm.body === "loading"
                    anchors { left: parent.left; right: parent.right; top: parent.top }
                }
                Column {
                    objectName: "onlineSkeleton"
                    visible: page.vm.body === "loading"
                    anchors { left: parent.left; right: parent.right; top: listHeader.bottom; topMargin: Ui.h(4) }
                    spacing: Ui.h(4)
                    Repeater {
                        model: 6
                        delegate: Skeleton { width: parent ? parent.width : 0; height: Ui.h(48); radius: Ui.r(12) }
                    }
                }
                ListView {
                    id: list
                    objectName: "onlineDepositList"
                    visible: page.vm.body === "list"
                    anchors { left: parent.left; right: parent.right; top: listHeader.bottom; topMargin: Ui.h(4) }
                    anchors.bottom: loadMore.visible ? loadMore.top : parent.bottom
                    anchors.bottomMargin: loadMore.visible ? Ui.h(Theme.spaceSm) : 0
                    clip: true
                    spacing: Ui.h(4)
                    model: page.vm.rows
                    delegate: OnlineDepositRow {
                        required property var row
                        required property bool selected
                        width: ListView.view ? ListView.view.width : 0
                        deposit: row
                        isSelected: selected
                        onTapped: page.vm.select(row.id)
                    }
                }
                // The list's last entry while more can be loaded.
                KitButton {
                    id: loadMore
                    objectName: "onlineLoadMore"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    visible: page.vm.body === "list" && page.vm.more
                    text: Loc.tr3("Load more", "載入更多", "加载更多")
                    enabled: !page.vm.loadingMore
                    onClicked: page.vm.loadMore()
                }
                EmptyPanelState {
                    objectName: "onlineEmpty"
                    anchors.centerIn: parent
                    width: parent.width
                    visible: page.vm.body === "empty"
                    icon: "globe"
                    title: Loc.tr3("No online transactions yet", "目前沒有線上交易", "目前没有线上交易")
                    message: page.vm.emptyMessage
                }
                Column {
                    objectName: "onlineError"
                    anchors.centerIn: parent
                    width: parent.width
                    visible: page.vm.body === "error"
                    spacing: Ui.h(Theme.spaceSm)
                    EmptyPanelState {
                        width: parent.width
                        icon: page.vm.errorIcon
                        title: page.vm.errorTitle
                        message: page.vm.errorText
                    }
                    KitButton {
                        objectName: "onlineEnterManagerPin"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: page.vm.errorButton === "pin"
                        filled: true
                        text: Loc.tr3("Enter manager PIN", "輸入主管 PIN", "输入主管 PIN")
                        onClicked: page.vm.enterManagerPin()
                    }
                    KitButton {
                        objectName: "onlineTryAgain"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: page.vm.errorButton === "retry"
                        text: Loc.tr3("Try again", "重試", "重试")
                        onClicked: page.vm.reload()
                    }
                }
            }
        }

        // The panel column, 300 wide, set apart by a line on its left.
        Rectangle {
            Layout.preferredWidth: Ui.w(300)
            Layout.fillHeight: true
            color: Theme.clear
            Rectangle { anchors { left: parent.left; top: parent.top; bottom: parent.bottom } width: 1; color: Theme.border }
            EmptyPanelState {
                objectName: "onlineNoSelection"
                anchors.centerIn: parent
                width: parent.width - Ui.w(Theme.spaceLg)
                visible: !page.vm.hasPanel
                icon: "receipt"
                title: Loc.tr3("Select a deposit", "請選擇一筆定金", "请选择一笔定金")
                message: Loc.tr3("Its amounts and what you can do with it show here.", "金額與可做的操作會顯示在這裡。",
                                 "金额与可做的操作会显示在这里。")
            }
            OnlineDepositPanel {
                anchors.fill: parent
                anchors.leftMargin: Ui.w(Theme.spaceLg)
                visible: page.vm.hasPanel
                vm: page.vm
            }
        }
    }

    component Notice: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.font("caption", Ui.sx)
    }

    component FilterChip: Rectangle {
        id: chip
        property int value
        property string label
        readonly property bool chosen: page.vm.filter === value
        implicitWidth: chipText.implicitWidth + 2 * Ui.w(14)
        implicitHeight: Ui.h(48)
        radius: Ui.r(18)
        // Unchosen is the same tint at no opacity, so the fade never passes through grey.
        color: Theme.withAlpha(Theme.accent, chosen ? (Theme.dark ? 0.18 : 0.10) : 0)
        Behavior on color { ColorAnimation { duration: 180 } }
        KitText {
            id: chipText
            anchors.centerIn: parent
            text: chip.label
            color: chip.chosen ? Theme.accent : Theme.withAlpha(Theme.text, 0.55)
            font: Theme.font(chip.chosen ? "bodyStrong" : "bodyMedium", Ui.sx)
        }
        MouseArea { anchors.fill: parent; onClicked: page.vm.setFilter(chip.value) }
    }

    component ListHeader: RowLayout {
        height: Ui.h(24)
        spacing: Ui.w(Theme.spaceSm)
        Item { Layout.preferredWidth: Ui.w(16) - Ui.w(Theme.spaceSm) }
        HeaderCell { weight: 7; text: Loc.tr3("Time", "時間", "时间") }
        HeaderCell { weight: 13; text: Loc.tr3("Customer", "客人", "客人") }
        HeaderCell { weight: 10; text: Loc.tr3("Type", "類型", "类型") }
        HeaderCell { weight: 7; text: Loc.tr3("Amount", "金額", "金额"); horizontalAlignment: Text.AlignRight }
        HeaderCell { weight: 7; text: Loc.tr3("Charged", "已扣款", "已扣款"); horizontalAlignment: Text.AlignRight }
        HeaderCell { weight: 14; text: Loc.tr3("Status", "狀態", "状态"); horizontalAlignment: Text.AlignHCenter }
        HeaderCell { weight: 9; text: Loc.tr3("Card", "卡片", "卡片") }
        Item { Layout.preferredWidth: Ui.w(16) - Ui.w(Theme.spaceSm) }
    }

    component HeaderCell: Text {
        property real weight: 1
        Layout.fillWidth: true
        Layout.preferredWidth: weight
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.tertiaryText
        font: Theme.font("captionSpaced", Ui.sx)
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A customer's visits: the range button, the search, the table and its pages.
Column {
    id: tab
    required property CustomerVisitsViewModel vm
    spacing: Ui.h(Theme.spaceLg)
    readonly property real gap: Ui.w(16)
    readonly property real wDate: Ui.w(95)
    readonly property real wStaff: Ui.w(43)
    readonly property real wStatus: Ui.w(106)
    readonly property real wPayBy: Ui.w(90)
    readonly property real wTotal: Ui.w(90)
    readonly property real wServices: Math.max(Ui.w(60), width - Ui.w(Theme.spaceLg) - wDate - wStaff - wStatus - wPayBy - wTotal - 5 * gap - Ui.w(32) - Ui.w(40))

    Item {
        width: parent.width
        height: Ui.h(48)
        Rectangle {
            objectName: "customerVisitsRange"
            height: parent.height
            width: rangeRow.implicitWidth + Ui.w(28)
            radius: Ui.r(8)
            color: Theme.cardSurface
            border.width: 1
            border.color: Theme.cardOutline
            Row {
                id: rangeRow
                anchors.centerIn: parent
                spacing: Ui.w(Theme.spaceSm)
                AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "calendar"; color: Theme.accent; size: Ui.r(16) }
                Text { text: tab.vm.rangeLabel; color: Theme.text; font: Theme.font("rowAction", Ui.sx); anchors.verticalCenter: parent.verticalCenter }
                AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "chevron-down"; color: Theme.mutedText; size: Ui.r(12) }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: picker.open()
            }
        }
        CustomersSearchField {
            objectName: "customerVisitsSearch"
            anchors.right: parent.right
            width: Ui.w(300)
            height: parent.height
            text: tab.vm.searchText
            hint: Loc.tr3("Search services or staff", "搜尋服務或技師", "搜寻服务或技师")
            onEdited: (text) => tab.vm.setSearchText(text)
            onCleared: tab.vm.clearSearch()
        }
    }

    Rectangle {
        width: parent.width
        height: tableColumn.implicitHeight
        radius: Ui.r(Theme.radiusSm)
        color: Theme.clear
        border.width: 1
        border.color: Theme.divider
        clip: true
        Column {
            id: tableColumn
            width: parent.width
            // Header and rows share one set of widths: date 95, staff 43, status 106, pay by and
            // total 90, gaps of 16; the services take the rest.
            Rectangle {
                width: parent.width
                height: Ui.h(40)
                color: Theme.raisedFill
                Row {
                    x: Ui.w(Theme.spaceLg)
                    width: parent.width - x
                    height: parent.height
                    Repeater {
                        model: [[Loc.tr3("Date", "日期", "日期"), tab.wDate + tab.gap], [Loc.tr3("Service", "服務", "服务"), tab.wServices + tab.gap + Ui.w(32)],
                                [Loc.tr3("Staff", "技師", "技师"), tab.wStaff + tab.gap], [Loc.tr3("Status", "狀態", "状态"), tab.wStatus + tab.gap],
                                [Loc.tr3("Pay by", "付款方式", "付款方式"), tab.wPayBy + tab.gap], [Loc.tr3("Total Spend", "累計消費", "累计消费"), tab.wTotal]]
                        Text {
                            id: headerCell
                            required property var modelData
                            required property int index
                            width: headerCell.modelData[1]
                            height: parent.height
                            rightPadding: index === 5 ? 0 : tab.gap
                            horizontalAlignment: index === 5 ? Text.AlignRight : Text.AlignLeft
                            verticalAlignment: Text.AlignVCenter
                            text: headerCell.modelData[0]
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.mutedText
                            font: Theme.font("captionStrong", Ui.sx)
                        }
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
            Item {
                objectName: tab.vm.state === "error" ? "customerVisitsError" : tab.vm.state === "loading" ? "customerVisitsLoading" : "customerVisitsEmpty"
                visible: tab.vm.state !== "rows"
                width: parent.width
                height: visible ? Math.max(Ui.h(80), message.implicitHeight) + Ui.h(80) : 0
                BusyIndicatorDots { anchors.centerIn: parent; visible: tab.vm.state === "loading" }
                Text {
                    id: message
                    anchors.centerIn: parent
                    width: parent.width - Ui.w(48)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    visible: tab.vm.state !== "loading"
                    text: tab.vm.message
                    color: Theme.mutedText
                    font: Theme.font("bodyCompact", Ui.sx)
                }
            }
            Repeater {
                model: tab.vm.rows
                Rectangle {
                    id: visitRow
                    required property var modelData
                    objectName: "customerVisit-" + visitRow.modelData.ticketId
                    width: tableColumn.width
                    height: Ui.h(52)
                    color: visitArea.pressed && !visitRow.modelData.guest ? Theme.raisedFill : Theme.cardSurface
                    Row {
                        x: Ui.w(Theme.spaceLg)
                        height: parent.height
                        Text { width: tab.wDate + tab.gap; rightPadding: tab.gap; anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; maximumLineCount: 1; text: visitRow.modelData.date; color: Theme.text; font: Theme.font("bodyMedium", Ui.sx) }
                        Text { width: tab.wServices + tab.gap + Ui.w(32); rightPadding: tab.gap + Ui.w(32); anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; maximumLineCount: 1; text: visitRow.modelData.services; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("bodyMedium", Ui.sx) }
                        Text { width: tab.wStaff + tab.gap; rightPadding: tab.gap; anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; maximumLineCount: 1; text: visitRow.modelData.staff; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("bodyMedium", Ui.sx) }
                        Item {
                            width: tab.wStatus + tab.gap; height: parent.height
                            VisitStatusChip { anchors.verticalCenter: parent.verticalCenter; text: Loc.tr3("Completed", "已完成", "已完成") }
                        }
                        Text { objectName: "customerVisitPayBy-" + visitRow.modelData.ticketId; width: tab.wPayBy + tab.gap; rightPadding: tab.gap; anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; maximumLineCount: 1; text: visitRow.modelData.payBy; textFormat: Text.PlainText; color: visitRow.modelData.guest ? Theme.mutedText : Theme.text; font: Theme.font("bodyMedium", Ui.sx) }
                        Text { objectName: "customerVisitTotal-" + visitRow.modelData.ticketId; width: tab.wTotal; anchors.verticalCenter: parent.verticalCenter; horizontalAlignment: Text.AlignRight; text: visitRow.modelData.total; color: Theme.text; font: Theme.font("bodyStrong", Ui.sx) }
                    }
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
                    MouseArea {
                        id: visitArea
                        anchors.fill: parent
                        enabled: !visitRow.modelData.guest
                        onClicked: tab.vm.openVisit(visitRow.modelData.ticketId)
                    }
                }
            }
            Item {
                visible: tab.vm.state === "rows"
                width: parent.width
                height: visible ? Ui.h(48) : 0
                Text {
                    objectName: "customerVisitsRange-text"
                    anchors { left: parent.left; leftMargin: Ui.w(Theme.spaceLg); verticalCenter: parent.verticalCenter }
                    text: tab.vm.paginationText
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
                Row {
                    anchors { right: parent.right; rightMargin: Ui.w(Theme.spaceLg); verticalCenter: parent.verticalCenter }
                    spacing: Ui.w(Theme.spaceXs)
                    Repeater {
                        model: tab.vm.pageButtons
                        Rectangle {
                            id: pageButton
                            required property var modelData
                            objectName: "customerVisitsPage-" + pageButton.modelData
                            width: Ui.w(34); height: Ui.h(34)
                            radius: Ui.r(Theme.radiusSm)
                            color: pageButton.modelData === tab.vm.page ? Theme.accent : Theme.clear
                            Text {
                                anchors.centerIn: parent
                                text: pageButton.modelData < 0 ? "…" : pageButton.modelData
                                color: pageButton.modelData === tab.vm.page ? Theme.onPrimary : Theme.text
                                font: Theme.font("bodyMedium", Ui.sx)
                            }
                            MouseArea { anchors.fill: parent; enabled: pageButton.modelData > 0; onClicked: tab.vm.setPage(pageButton.modelData) }
                        }
                    }
                }
            }
        }
    }

    DateRangePicker {
        id: picker
        title: Loc.tr3("Choose a date range", "選擇日期範圍", "选择日期范围")
        vm: tab.vm.rangePicker
        onAboutToShow: tab.vm.openRangePicker()
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A customer's visits: the range button, the search, the table and its pages.
Column {
    id: tab
    required property CustomerVisitsViewModel vm
    spacing: Ui.h(Theme.spaceLg)

    Item {
        width: parent.width
        height: Ui.h(46)
        Rectangle {
            objectName: "customerVisitsRange"
            height: parent.height
            width: rangeRow.implicitWidth + Ui.w(28)
            radius: Ui.r(Theme.radiusMd)
            color: Theme.cardSurface
            border.width: 1
            border.color: Theme.controlOutline
            Row {
                id: rangeRow
                anchors.centerIn: parent
                spacing: Ui.w(Theme.spaceSm)
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Ui.r(14); height: Ui.r(14); radius: Ui.r(3)
                    color: Theme.clear; border.width: 1.5; border.color: Theme.mutedText
                    Rectangle { width: parent.width; height: Ui.r(4); radius: Ui.r(2); color: Theme.mutedText }
                }
                Text { text: tab.vm.rangeLabel; color: Theme.text; font: Theme.font("rowAction", Ui.sx); anchors.verticalCenter: parent.verticalCenter }
                Text { text: "▾"; color: Theme.mutedText; font: Theme.font("bodyCompact", Ui.sx); anchors.verticalCenter: parent.verticalCenter }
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
            Row {
                width: parent.width
                height: Ui.h(40)
                Repeater {
                    model: [[Loc.tr3("Date", "日期", "日期"), 0.18], [Loc.tr3("Services", "服務", "服务"), 0.34],
                            [Loc.tr3("Staff", "技師", "技师"), 0.2], [Loc.tr3("Payment", "付款方式", "付款方式"), 0.14],
                            [Loc.tr3("Total", "總額", "总额"), 0.14]]
                    Text {
                        id: headerCell
                        required property var modelData
                        width: tableColumn.width * headerCell.modelData[1]
                        height: parent.height
                        leftPadding: Ui.w(Theme.spaceLg)
                        verticalAlignment: Text.AlignVCenter
                        text: headerCell.modelData[0]
                        elide: Text.ElideRight
                        color: Theme.mutedText
                        font: Theme.font("captionStrong", Ui.sx)
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
            Item {
                objectName: tab.vm.state === "error" ? "customerVisitsError" : tab.vm.state === "loading" ? "customerVisitsLoading" : "customerVisitsEmpty"
                visible: tab.vm.state !== "rows"
                width: parent.width
                height: visible ? Ui.h(120) : 0
                BusyIndicatorDots { anchors.centerIn: parent; visible: tab.vm.state === "loading" }
                Text {
                    anchors.centerIn: parent
                    width: parent.width - Ui.w(32)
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
                    color: visitArea.containsMouse && !visitRow.modelData.guest ? Theme.raisedFill : Theme.clear
                    Row {
                        anchors.fill: parent
                        Repeater {
                            model: [[visitRow.modelData.date, 0.18], [visitRow.modelData.services + (visitRow.modelData.guest ? "  · " + Loc.tr3("Guest", "同行賓客", "同行宾客") : ""), 0.34],
                                    [visitRow.modelData.staff, 0.2], [visitRow.modelData.payMethods, 0.14], [visitRow.modelData.total, 0.14]]
                            Text {
                                id: visitCell
                                required property var modelData
                                width: tableColumn.width * visitCell.modelData[1]
                                height: visitRow.height
                                leftPadding: Ui.w(Theme.spaceLg)
                                verticalAlignment: Text.AlignVCenter
                                text: visitCell.modelData[0]
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.text
                                font: Theme.font("bodyMedium", Ui.sx)
                            }
                        }
                    }
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
                    MouseArea {
                        id: visitArea
                        anchors.fill: parent
                        hoverEnabled: true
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

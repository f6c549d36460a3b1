import QtQuick
import Glimmerpad

// The store's tickets: header with the date, staff, service and sort choices and the search, the
// status tabs with their counts, the list, and the chosen ticket's panel beside it.
Rectangle {
    id: screen
    objectName: "ticketScreen"
    required property TicketScreenViewModel vm
    property var router: null
    color: Theme.pageBackground

    property string openMenu: ""

    Connections {
        target: screen.vm
        function onSearchCleared() { searchInput.text = "" }
    }

    Column {
        id: top
        width: parent.width
        spacing: Ui.h(10)
        topPadding: Ui.h(16)

        Row {
            id: header
            x: Ui.w(20)
            width: parent.width - Ui.w(40)
            height: Ui.h(40)
            spacing: Ui.w(8)
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: screen.vm.texts.title
                color: Theme.text
                font.pixelSize: Ui.font(22); font.weight: Font.Bold; font.family: Theme.sansFamily
            }
            Item { width: Ui.w(8); height: 1 }
            TicketChip {
                objectName: "ticketDateChip"
                anchors.verticalCenter: parent.verticalCenter
                icon: "calendar"
                label: screen.vm.dateLabel
                active: screen.openMenu === "date"
                onTapped: screen.openMenu = screen.openMenu === "date" ? "" : "date"
            }
            TicketChip {
                objectName: "ticketStaffChip"
                anchors.verticalCenter: parent.verticalCenter
                label: screen.vm.texts.staff
                badge: { var n = 0; for (var i = 0; i < screen.vm.staffChoices.length; ++i) if (screen.vm.staffChoices[i].selected) ++n; return n > 0 ? String(n) : "" }
                onTapped: { screen.openMenu = ""; screen.vm.openPicker("staff") }
            }
            TicketChip {
                objectName: "ticketServiceChip"
                anchors.verticalCenter: parent.verticalCenter
                label: screen.vm.texts.services
                badge: { var n = 0; for (var i = 0; i < screen.vm.serviceChoices.length; ++i) if (screen.vm.serviceChoices[i].selected) ++n; return n > 0 ? String(n) : "" }
                onTapped: { screen.openMenu = ""; screen.vm.openPicker("services") }
            }
            TicketChip {
                objectName: "ticketSortChip"
                anchors.verticalCenter: parent.verticalCenter
                label: { for (var i = 0; i < screen.vm.sortOptions.length; ++i) if (screen.vm.sortOptions[i].key === screen.vm.sort) return "⇅ " + screen.vm.sortOptions[i].label; return "⇅" }
                active: screen.openMenu === "sort"
                onTapped: screen.openMenu = screen.openMenu === "sort" ? "" : "sort"
            }
            TicketChip {
                visible: screen.vm.customerLabel.length > 0
                anchors.verticalCenter: parent.verticalCenter
                label: screen.vm.customerLabel + "  ✕"
                active: true
                onTapped: screen.vm.clearCustomer()
            }
            Item {
                width: Math.max(0, header.width - x - searchBox.width - resetChip.width - header.spacing * 2)
                height: 1
            }
            Rectangle {
                id: searchBox
                anchors.verticalCenter: parent.verticalCenter
                width: Ui.w(240); height: Ui.h(38); radius: height / 2
                color: Theme.cardSurface
                border.width: 1; border.color: Theme.controlOutline
                Text { id: glass; x: Ui.w(12); anchors.verticalCenter: parent.verticalCenter; text: "⌕"; color: Theme.mutedText; font.pixelSize: Ui.font(16) }
                TextInput {
                    id: searchInput
                    objectName: "ticketSearchField"
                    anchors { left: glass.right; leftMargin: Ui.w(6); right: parent.right; rightMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
                    clip: true
                    color: Theme.text
                    font.pixelSize: Ui.font(13); font.family: Theme.sansFamily
                    onTextEdited: screen.vm.onSearchChanged(text)
                    Text {
                        anchors.fill: parent
                        visible: searchInput.text.length === 0
                        text: screen.vm.texts.search
                        color: Theme.hintText
                        font: searchInput.font
                        elide: Text.ElideRight
                    }
                }
            }
            TicketChip {
                id: resetChip
                objectName: "ticketResetChip"
                anchors.verticalCenter: parent.verticalCenter
                visible: screen.vm.hasActiveFilters
                label: "↺ " + screen.vm.texts.reset
                onTapped: screen.vm.resetAll()
            }
        }

        Flickable {
            x: Ui.w(20)
            width: parent.width - Ui.w(40)
            height: Ui.h(38)
            contentWidth: tabsRow.implicitWidth
            clip: true
            Row {
                id: tabsRow
                spacing: Ui.w(8)
                Repeater {
                    model: screen.vm.tabs
                    TicketChip {
                        objectName: "ticketTab_" + modelData.key
                        label: modelData.label
                        badge: modelData.count
                        active: modelData.selected
                        onTapped: screen.vm.selectTab(modelData.key)
                    }
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
    }

    Item {
        id: content
        anchors { top: top.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }

        Item {
            id: listPane
            width: screen.vm.twoPane ? content.width * 529 / (529 + 569) : content.width
            height: parent.height

            TicketSkeletonList {
                x: Ui.w(8); y: Ui.h(4)
                width: listPane.width - Ui.w(16)
                visible: screen.vm.listState === "loading"
            }

            ListView {
                id: list
                objectName: "ticketList"
                anchors.fill: parent
                visible: screen.vm.listState === "rows"
                model: screen.vm.rows
                spacing: Ui.h(10)
                topMargin: Ui.h(10); bottomMargin: Ui.h(10); leftMargin: Ui.w(10); rightMargin: Ui.w(10)
                clip: true
                onDragEnded: if (contentY < -Ui.h(60)) screen.vm.refresh()
                delegate: TicketCard {
                    objectName: "ticketCard_" + model.ticketId
                    width: list.width - Ui.w(20)
                    ticketId: model.ticketId
                    customerName: model.customerName
                    initials: model.initials
                    partySize: model.partySize
                    tierName: model.tierName
                    tierColor: model.tierColor
                    avatarFill: model.avatarFill
                    avatarText: model.avatarText
                    numberText: model.numberText
                    staffNames: model.staffNames
                    status: model.status
                    statusLabel: model.statusLabel
                    amountText: model.amountText
                    selected: model.selected
                    staffCaption: screen.vm.texts.staffCaption
                    pillColors: screen.vm.pillColors(model.status, Theme.dark)
                    onTapped: screen.vm.select(model.ticketId)
                }
            }

            Flickable {
                id: emptyPane
                objectName: "ticketEmptyState"
                anchors.fill: parent
                visible: screen.vm.listState === "empty" || screen.vm.listState === "failed"
                contentHeight: Ui.h(480)
                onDragEnded: if (contentY < -Ui.h(60)) screen.vm.refresh()
                Column {
                    width: emptyPane.width
                    y: Ui.h(80)
                    spacing: Ui.h(12)
                    Text {
                        objectName: "ticketErrorText"
                        visible: screen.vm.listState === "failed"
                        width: parent.width - Ui.w(48); x: Ui.w(24)
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: screen.vm.texts.loadFailed
                        color: Theme.error
                        font.pixelSize: Ui.font(14); font.family: Theme.sansFamily
                    }
                    Column {
                        visible: screen.vm.listState === "empty"
                        width: parent.width
                        spacing: Ui.h(10)
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Ui.w(64); height: width; radius: width / 2
                            color: Theme.softAccentFill
                            AppIcon {
                                anchors.centerIn: parent
                                color: Theme.accent
                                size: Ui.r(30)
                                name: ({ "filter-off": "search", "hourglass": "clock", "scissors": "sparkle", "check-circle": "check-circle",
                                         "minus-circle": "block", "receipt": "ticket" })[screen.vm.empty.icon] || ""
                            }
                        }
                        Text {
                            objectName: "ticketEmptyTitle"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(implicitWidth, parent.width - Ui.w(48))
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: screen.vm.empty.title || ""
                            color: Theme.text
                            font.pixelSize: Ui.font(16); font.weight: Font.DemiBold; font.family: Theme.sansFamily
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(implicitWidth, parent.width - Ui.w(48))
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            visible: text.length > 0
                            text: screen.vm.empty.mode === "filters" ? screen.vm.empty.caption : (screen.vm.empty.message || "")
                            color: Theme.mutedText
                            font.pixelSize: Ui.font(13); font.family: Theme.sansFamily
                        }
                        Row {
                            visible: screen.vm.empty.mode === "filters"
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: Ui.w(6)
                            Repeater {
                                model: screen.vm.empty.labels || []
                                Rectangle {
                                    width: chipText.implicitWidth + Ui.w(16); height: Ui.h(24); radius: height / 2
                                    color: Theme.raisedFill
                                    Text { id: chipText; anchors.centerIn: parent; text: modelData; textFormat: Text.PlainText; color: Theme.text; font.pixelSize: Ui.font(11); font.family: Theme.sansFamily }
                                }
                            }
                        }
                        Rectangle {
                            objectName: "ticketEmptyButton"
                            visible: (screen.vm.empty.button || "").length > 0
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: buttonText.implicitWidth + Ui.w(32); height: Ui.h(40); radius: Ui.r(10)
                            color: screen.vm.empty.action === "walkIn" ? Theme.accent : Theme.clear
                            border.width: screen.vm.empty.action === "walkIn" ? 0 : 1
                            border.color: Theme.controlOutline
                            Text {
                                id: buttonText
                                anchors.centerIn: parent
                                text: (screen.vm.empty.action === "walkIn" ? "+ " : "") + (screen.vm.empty.button || "")
                                color: screen.vm.empty.action === "walkIn" ? Theme.onPrimary : Theme.accentText
                                font.pixelSize: Ui.font(13); font.weight: Font.DemiBold; font.family: Theme.sansFamily
                            }
                            MouseArea { anchors.fill: parent; onClicked: screen.vm.emptyAction() }
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "↓ " + screen.vm.texts.pullHint
                        color: Theme.hintText
                        font.pixelSize: Ui.font(11); font.family: Theme.sansFamily
                    }
                }
            }
        }

        Rectangle {
            visible: screen.vm.twoPane
            x: listPane.width
            width: 1; height: parent.height
            color: Theme.divider
        }

        Item {
            id: detailPane
            visible: screen.vm.twoPane
            x: listPane.width + 1
            width: content.width - x
            height: parent.height
            TicketDetailPanel {
                anchors.fill: parent
                visible: screen.vm.showDetail
                vm: screen.vm.detail
            }
            Column {
                objectName: "ticketEmptyDetail"
                visible: !screen.vm.showDetail
                anchors.centerIn: parent
                spacing: Ui.h(12)
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Ui.w(64); height: width; radius: width / 2
                    color: Theme.softAccentFill
                    border.width: 1; border.color: Theme.accent
                    Text { anchors.centerIn: parent; text: "☝"; color: Theme.accent; font.pixelSize: Ui.font(24) }
                }
                Text { text: screen.vm.texts.selectTicket; color: Theme.mutedText; font.pixelSize: Ui.font(14); font.family: Theme.sansFamily }
            }
        }
    }

    // The header's menus: date presets, staff, services and sort.
    MouseArea {
        anchors.fill: parent
        visible: screen.openMenu.length > 0
        onClicked: screen.openMenu = ""
    }
    Rectangle {
        id: menu
        objectName: "ticketHeaderMenu"
        visible: screen.openMenu.length > 0
        x: Ui.w(120); y: Ui.h(62)
        width: Ui.w(300)
        height: Math.min(menuColumn.implicitHeight + Ui.h(16), screen.height - y - Ui.h(20))
        radius: Ui.r(12)
        color: Theme.cardSurface
        border.width: 1; border.color: Theme.cardOutline
        Flickable {
            anchors.fill: parent; anchors.margins: Ui.h(8)
            contentHeight: menuColumn.implicitHeight
            clip: true
            Column {
                id: menuColumn
                width: parent.width
                Repeater {
                    model: screen.openMenu === "date" ? [{ key: "today", name: screen.vm.texts.today }, { key: "thisWeek", name: screen.vm.texts.thisWeek },
                                                         { key: "thisMonth", name: screen.vm.texts.thisMonth }, { key: "custom", name: screen.vm.texts.custom }]
                         : screen.openMenu === "sort" ? screen.vm.sortOptions
                         : screen.openMenu === "staff" ? screen.vm.staffChoices
                         : screen.openMenu === "services" ? screen.vm.serviceChoices : []
                    Rectangle {
                        objectName: "ticketMenuItem_" + index
                        width: menuColumn.width; height: Ui.h(40); radius: Ui.r(8)
                        color: modelData.selected || (screen.openMenu === "sort" && modelData.key === screen.vm.sort) ? Theme.softAccentFill : Theme.clear
                        Text {
                            anchors { left: parent.left; leftMargin: Ui.w(12); verticalCenter: parent.verticalCenter; right: parent.right; rightMargin: Ui.w(12) }
                            text: (modelData.selected ? "✓ " : "") + (modelData.name || modelData.label) + (modelData.group ? "  · " + modelData.group : "")
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.text
                            font.pixelSize: Ui.font(13); font.family: Theme.sansFamily
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                if (screen.openMenu === "date") {
                                    if (modelData.key === "custom") screen.vm.pickCustomRange()
                                    else screen.vm.setDatePreset(modelData.key)
                                    screen.openMenu = ""
                                }
                                else if (screen.openMenu === "sort") { screen.vm.setSort(modelData.key); screen.openMenu = "" }
                                else if (screen.openMenu === "staff") screen.vm.toggleStaff(modelData.id, modelData.name)
                                else if (screen.openMenu === "services") screen.vm.toggleService(modelData.id, modelData.name)
                            }
                        }
                    }
                }
            }
        }
    }
}

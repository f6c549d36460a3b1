pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The store's tickets: header with the date, staff, service and sort choices and the search, the
// status tabs with their counts, the list, and the chosen ticket's panel beside it.
Rectangle {
    id: screen
    objectName: "ticketScreen"
    required property TicketScreenViewModel vm
    property var router: null
    // The screen's words and the empty list's message (maps; their keys are read as they are).
    readonly property var texts: vm.texts
    readonly property var emptyState: vm.empty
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
                text: screen.texts.title
                color: Theme.text
                font: Theme.font("brandName", Ui.sx)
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
                label: screen.texts.staff
                badge: { var n = 0; for (var i = 0; i < screen.vm.staffChoices.length; ++i) if (screen.vm.staffChoices[i].selected) ++n; return n > 0 ? String(n) : "" }
                onTapped: { screen.openMenu = ""; screen.vm.openPicker("staff") }
            }
            TicketChip {
                objectName: "ticketServiceChip"
                anchors.verticalCenter: parent.verticalCenter
                label: screen.texts.services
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
                Text { id: glass; x: Ui.w(12); anchors.verticalCenter: parent.verticalCenter; text: "⌕"; color: Theme.mutedText; font: Theme.font("lead", Ui.sx) }
                TextInput {
                    id: searchInput
                    objectName: "ticketSearchField"
                    anchors { left: glass.right; leftMargin: Ui.w(6); right: parent.right; rightMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
                    clip: true
                    color: Theme.text
                    font: Theme.font("bodyMedium", Ui.sx)
                    onTextEdited: screen.vm.onSearchChanged(text)
                    Text {
                        anchors.fill: parent
                        visible: searchInput.text.length === 0
                        text: screen.texts.search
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
                label: "↺ " + screen.texts.reset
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
                        id: tab
                        required property var modelData
                        objectName: "ticketTab_" + tab.modelData.key
                        label: tab.modelData.label
                        badge: tab.modelData.count
                        active: tab.modelData.selected
                        onTapped: screen.vm.selectTab(tab.modelData.key)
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
                    id: card
                    required property var model
                    objectName: "ticketCard_" + card.model.ticketId
                    width: list.width - Ui.w(20)
                    ticketId: card.model.ticketId
                    customerName: card.model.customerName
                    initials: card.model.initials
                    partySize: card.model.partySize
                    tierName: card.model.tierName
                    tierColor: card.model.tierColor
                    avatarFill: card.model.avatarFill
                    avatarText: card.model.avatarText
                    numberText: card.model.numberText
                    staffNames: card.model.staffNames
                    status: card.model.status
                    statusLabel: card.model.statusLabel
                    amountText: card.model.amountText
                    selected: card.model.selected
                    staffCaption: screen.texts.staffCaption
                    pillColors: screen.vm.pillColors(card.model.status, Theme.dark)
                    onTapped: screen.vm.select(card.model.ticketId)
                    // The first card is where a guided tour points.
                    TourAnchor {
                        anchors.fill: parent
                        anchorKey: card.model.index === 0 ? "tickets.ticket_card" : ""
                        tap: function() { screen.vm.select(card.model.ticketId) }
                    }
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
                        text: screen.texts.loadFailed
                        color: Theme.error
                        font: Theme.font("bodyCompact", Ui.sx)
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
                                         "minus-circle": "block", "receipt": "ticket" })[screen.emptyState.icon] || ""
                            }
                        }
                        Text {
                            objectName: "ticketEmptyTitle"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(implicitWidth, parent.width - Ui.w(48))
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: screen.emptyState.title || ""
                            color: Theme.text
                            font: Theme.font("leadStrong", Ui.sx)
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(implicitWidth, parent.width - Ui.w(48))
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            visible: text.length > 0
                            text: screen.emptyState.mode === "filters" ? screen.emptyState.caption : (screen.emptyState.message || "")
                            color: Theme.mutedText
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                        Row {
                            visible: screen.emptyState.mode === "filters"
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: Ui.w(6)
                            Repeater {
                                model: screen.emptyState.labels || []
                                Rectangle {
                                    id: filterChip
                                    required property var modelData
                                    width: chipText.implicitWidth + Ui.w(16); height: Ui.h(24); radius: height / 2
                                    color: Theme.raisedFill
                                    Text { id: chipText; anchors.centerIn: parent; text: filterChip.modelData; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("chip", Ui.sx) }
                                }
                            }
                        }
                        Rectangle {
                            objectName: "ticketEmptyButton"
                            visible: (screen.emptyState.button || "").length > 0
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: buttonText.implicitWidth + Ui.w(32); height: Ui.h(40); radius: Ui.r(10)
                            color: screen.emptyState.action === "walkIn" ? Theme.accent : Theme.clear
                            border.width: screen.emptyState.action === "walkIn" ? 0 : 1
                            border.color: Theme.controlOutline
                            Text {
                                id: buttonText
                                anchors.centerIn: parent
                                text: (screen.emptyState.action === "walkIn" ? "+ " : "") + (screen.emptyState.button || "")
                                color: screen.emptyState.action === "walkIn" ? Theme.onPrimary : Theme.accentText
                                font: Theme.font("labelStrong", Ui.sx)
                            }
                            MouseArea { anchors.fill: parent; onClicked: screen.vm.emptyAction() }
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "↓ " + screen.texts.pullHint
                        color: Theme.hintText
                        font: Theme.font("chip", Ui.sx)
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
                    Text { anchors.centerIn: parent; text: "☝"; color: Theme.accent; font: Theme.font("glyphMedium", Ui.sx) }
                }
                Text { text: screen.texts.selectTicket; color: Theme.mutedText; font: Theme.font("bodyCompact", Ui.sx) }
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
                    model: screen.openMenu === "date" ? [{ key: "today", name: screen.texts.today }, { key: "thisWeek", name: screen.texts.thisWeek },
                                                         { key: "thisMonth", name: screen.texts.thisMonth }, { key: "custom", name: screen.texts.custom }]
                         : screen.openMenu === "sort" ? screen.vm.sortOptions
                         : screen.openMenu === "staff" ? screen.vm.staffChoices
                         : screen.openMenu === "services" ? screen.vm.serviceChoices : []
                    Rectangle {
                        id: menuItem
                        required property var modelData
                        required property int index
                        objectName: "ticketMenuItem_" + menuItem.index
                        width: menuColumn.width; height: Ui.h(40); radius: Ui.r(8)
                        color: menuItem.modelData.selected || (screen.openMenu === "sort" && menuItem.modelData.key === screen.vm.sort) ? Theme.softAccentFill : Theme.clear
                        Text {
                            anchors { left: parent.left; leftMargin: Ui.w(12); verticalCenter: parent.verticalCenter; right: parent.right; rightMargin: Ui.w(12) }
                            text: (menuItem.modelData.selected ? "✓ " : "") + (menuItem.modelData.name || menuItem.modelData.label) + (menuItem.modelData.group ? "  · " + menuItem.modelData.group : "")
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.text
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                if (screen.openMenu === "date") {
                                    if (menuItem.modelData.key === "custom") screen.vm.pickCustomRange()
                                    else screen.vm.setDatePreset(menuItem.modelData.key)
                                    screen.openMenu = ""
                                }
                                else if (screen.openMenu === "sort") { screen.vm.setSort(menuItem.modelData.key); screen.openMenu = "" }
                                else if (screen.openMenu === "staff") screen.vm.toggleStaff(menuItem.modelData.id, menuItem.modelData.name)
                                else if (screen.openMenu === "services") screen.vm.toggleService(menuItem.modelData.id, menuItem.modelData.name)
                            }
                        }
                    }
                }
            }
        }
    }
}

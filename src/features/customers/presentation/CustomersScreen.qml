pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The customer directory: header, tabs, filter chips, table and pages; with a customer selected,
// the list as a master panel and the customer's detail beside it.
Rectangle {
    id: screen
    objectName: "customersScreen"
    required property CustomersScreenViewModel vm
    property var router: null
    color: Theme.pageBackground

    readonly property bool masterDetail: vm.hasSelection

    // The list layout.
    Item {
        id: listLayout
        anchors.fill: parent
        visible: !screen.masterDetail

        Row {
            id: header
            x: Ui.w(32); y: Ui.h(20)
            width: parent.width - Ui.w(64)
            height: Ui.h(48)
            spacing: Ui.w(Theme.spaceLg)
            Text {
                width: header.width - search.width - filterButton.width - sortButton.width - newButton.width
                       - (exportButton.visible ? exportButton.width + header.spacing : 0) - header.spacing * 4
                anchors.verticalCenter: parent.verticalCenter
                text: Loc.tr3("Customers", "顧客", "顾客")
                elide: Text.ElideRight
                color: Theme.text
                font: Theme.font("figureBold", Ui.sx)
            }
            CustomersSearchField {
                id: search
                anchors.verticalCenter: parent.verticalCenter
                text: screen.vm.query
                hint: Loc.tr3("Search name, phone, email...", "搜尋姓名、電話、Email...", "搜寻姓名、电话、Email...")
                noMatch: screen.vm.noMatch
                onEdited: (t) => screen.vm.setQuery(t)
                onCleared: screen.vm.clearSearch()
            }
            CustomersControlShell {
                id: filterButton
                objectName: "customersFilterButton"
                active: screen.vm.filterCount > 0
                onTapped: screen.vm.openFilter()
                Text { text: "⛃"; color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx); anchors.verticalCenter: parent.verticalCenter }
                Text { text: Loc.tr3("Filter", "篩選", "筛选"); color: Theme.text; font: Theme.font("captionStrong", Ui.sx); anchors.verticalCenter: parent.verticalCenter }
                Rectangle {
                    objectName: "customersFilterBadge"
                    visible: screen.vm.filterCount > 0
                    width: Math.max(height, badgeText.implicitWidth + Ui.w(10)); height: Ui.h(20); radius: height / 2
                    color: Theme.accent
                    anchors.verticalCenter: parent.verticalCenter
                    Text { id: badgeText; anchors.centerIn: parent; text: screen.vm.filterCount; color: Theme.onPrimary; font: Theme.font("captionStrong", Ui.sx) }
                }
                Text { text: "⌄"; color: Theme.mutedText; font: Theme.font("caption", Ui.sx); anchors.verticalCenter: parent.verticalCenter }
            }
            CustomersControlShell {
                id: sortButton
                objectName: "customersSortButton"
                active: sortMenu.visible
                onTapped: sortMenu.visible ? sortMenu.close() : sortMenu.open()
                Text { text: Loc.tr3("Sort: ", "排序：", "排序：") + screen.vm.sortLabel; color: Theme.text; font: Theme.font("captionStrong", Ui.sx); anchors.verticalCenter: parent.verticalCenter }
                Text { text: "⌄"; color: Theme.mutedText; font: Theme.font("caption", Ui.sx); anchors.verticalCenter: parent.verticalCenter }
            }
            Rectangle {
                id: newButton
                objectName: "customersNewButton"
                anchors.verticalCenter: parent.verticalCenter
                width: newText.implicitWidth + Ui.w(32); height: Ui.h(46); radius: Ui.r(Theme.radiusLg)
                color: Theme.accent
                Text { id: newText; anchors.centerIn: parent; text: Loc.tr3("+ New Customer", "+ 新增客戶", "+ 新增客户"); color: Theme.onPrimary; font: Theme.font("rowAction", Ui.sx) }
                MouseArea { anchors.fill: parent; anchors.topMargin: -Ui.h(1); anchors.bottomMargin: -Ui.h(1); onClicked: screen.vm.openNewCustomer() }
            }
            Rectangle {
                id: exportButton
                objectName: "customersExportButton"
                visible: screen.vm.canExport
                anchors.verticalCenter: parent.verticalCenter
                width: Ui.r(46); height: Ui.r(46); radius: Ui.r(Theme.radiusLg)
                color: Theme.cardSurface
                border.width: 1; border.color: Theme.controlOutline
                Text { anchors.centerIn: parent; text: "↓"; color: Theme.accent; font: Theme.font("heading", Ui.sx) }
                MouseArea { anchors.fill: parent; onClicked: screen.vm.openExport() }
            }
        }

        Row {
            id: tabRow
            anchors { top: header.bottom; topMargin: Ui.h(Theme.spaceLg); left: parent.left; leftMargin: Ui.w(Theme.space6xl) }
            height: Ui.h(44)
            spacing: Ui.w(Theme.spaceSm)
            Repeater {
                model: screen.vm.tabs
                Rectangle {
                    id: listTab
                    required property var modelData
                    objectName: listTab.modelData.key
                    readonly property bool selected: screen.vm.tab === listTab.modelData.value
                    anchors.verticalCenter: parent.verticalCenter
                    width: tabLabel.implicitWidth + tabCount.implicitWidth + Ui.w(40)
                    height: Ui.h(32)
                    radius: height / 2
                    color: listTab.selected ? Theme.softAccentFill : Theme.clear
                    Row {
                        anchors.centerIn: parent
                        spacing: Ui.w(Theme.spaceSm)
                        Text { id: tabLabel; text: listTab.modelData.label; color: listTab.selected ? Theme.accent : Theme.mutedText; font: Theme.font("rowAction", Ui.sx) }
                        Text { id: tabCount; text: listTab.modelData.count; color: listTab.selected ? Theme.accent : Theme.mutedText; font: Theme.font(listTab.selected ? "caption" : "bodyMedium", Ui.sx); anchors.verticalCenter: parent.verticalCenter }
                    }
                    MouseArea { anchors.fill: parent; anchors.topMargin: -Ui.h(8); anchors.bottomMargin: -Ui.h(8); onClicked: screen.vm.setTab(listTab.modelData.value) }
                }
            }
        }

        Flow {
            id: chips
            anchors { top: tabRow.bottom; left: parent.left; right: parent.right; leftMargin: Ui.w(Theme.space6xl); rightMargin: Ui.w(Theme.space6xl) }
            visible: screen.vm.filterCount > 0
            height: visible ? implicitHeight + Ui.h(8) : 0
            spacing: Ui.w(Theme.spaceSm)
            Repeater {
                model: screen.vm.filterChips
                Rectangle {
                    id: filterChip
                    required property var modelData
                    objectName: "customersChip-" + filterChip.modelData.key
                    width: chipLabel.implicitWidth + Ui.w(44); height: Ui.h(32); radius: height / 2
                    color: Theme.softAccentFill
                    Text { id: chipLabel; x: Ui.w(12); anchors.verticalCenter: parent.verticalCenter; text: filterChip.modelData.label; textFormat: Text.PlainText; color: Theme.accent; font: Theme.font("bodyMedium", Ui.sx) }
                    Text {
                        anchors { right: parent.right; rightMargin: Ui.w(Theme.spaceMd); verticalCenter: parent.verticalCenter }
                        text: "✕"; color: Theme.accent; font: Theme.font("chip", Ui.sx)
                        MouseArea { anchors.fill: parent; anchors.margins: -Ui.r(10); onClicked: screen.vm.removeChip(filterChip.modelData.key) }
                    }
                }
            }
            Text {
                objectName: "customersClearFilters"
                height: Ui.h(32)
                verticalAlignment: Text.AlignVCenter
                text: "✕ " + Loc.tr3("Clear All Filters", "清除所有篩選", "清除所有筛选")
                color: Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
                MouseArea { anchors.fill: parent; onClicked: screen.vm.clearAllFilters() }
            }
        }

        Rectangle {
            id: table
            anchors { top: chips.bottom; topMargin: Ui.h(Theme.spaceSm); left: parent.left; right: parent.right; bottom: pager.top; leftMargin: Ui.w(Theme.space6xl); rightMargin: Ui.w(Theme.space6xl) }
            color: Theme.cardSurface
            radius: Ui.r(Theme.radiusLg)
            border.width: 1; border.color: Theme.cardOutline
            clip: true
            readonly property real gap: Ui.w(16)
            readonly property real wLast: Ui.w(120)
            readonly property real wNext: Ui.w(200)
            readonly property real wSpend: Ui.w(100)
            readonly property real flexible: (width - Ui.w(32) - wLast - wNext - wSpend - gap * 4) / 2

            Rectangle {
                id: columnHeader
                width: parent.width; height: Ui.h(44)
                radius: Ui.r(Theme.radiusLg)
                color: Theme.raisedFill
                Row {
                    x: Ui.w(16); anchors.verticalCenter: parent.verticalCenter
                    spacing: table.gap
                    Repeater {
                        model: [
                            { t: Loc.tr3("Customer", "客戶", "客户"), w: table.flexible, right: false },
                            { t: Loc.tr3("Phone / Email", "電話 / Email", "电话 / Email"), w: table.flexible, right: false },
                            { t: Loc.tr3("Last Visit", "上次到店", "上次到店"), w: table.wLast, right: false },
                            { t: Loc.tr3("Next Appointment", "下次預約", "下次预约"), w: table.wNext, right: false },
                            { t: Loc.tr3("Total Spend", "累計消費", "累计消费"), w: table.wSpend, right: true }
                        ]
                        Text { id: columnTitle; required property var modelData; width: columnTitle.modelData.w; text: columnTitle.modelData.t; horizontalAlignment: columnTitle.modelData.right ? Text.AlignRight : Text.AlignLeft; color: Theme.mutedText; font: Theme.font("captionStrong", Ui.sx) }
                    }
                }
            }

            ListView {
                id: rows
                objectName: screen.vm.listKey
                anchors { top: columnHeader.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
                visible: screen.vm.bodyState === "rows"
                clip: true
                model: screen.vm.pageRows
                onObjectNameChanged: positionViewAtBeginning()
                delegate: Rectangle {
                    id: customerRow
                    required property var model
                    objectName: "customerRow-" + customerRow.model.customerId
                    width: rows.width; height: Ui.h(68)
                    color: Theme.cardSurface
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
                    MouseArea { anchors.fill: parent; onClicked: screen.vm.select(customerRow.model.customerId) }
                    Row {
                        x: Ui.w(16); anchors.verticalCenter: parent.verticalCenter
                        spacing: table.gap
                        Item {
                            width: table.flexible; height: Ui.h(48)
                            CustomerAvatar {
                                anchors.verticalCenter: parent.verticalCenter
                                initials: customerRow.model.initials
                                ink: customerRow.model.tierName.length > 0 ? customerRow.model.tierForeground : Theme.accent
                                fill: customerRow.model.tierName.length > 0 ? customerRow.model.tierBackground : Theme.softAccentFill
                                tier: customerRow.model.tierName.length > 0
                            }
                            Column {
                                x: Ui.r(40) + Ui.w(12); width: parent.width - x
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: Ui.h(Theme.space2xs)
                                Row {
                                    width: parent.width
                                    spacing: Ui.w(Theme.spaceXs)
                                    Text { text: customerRow.model.name; textFormat: Text.PlainText; elide: Text.ElideRight; width: Math.min(implicitWidth, parent.width - alert.implicitWidth - Ui.w(6)); color: Theme.text; font: Theme.font("bodyStrong", Ui.sx) }
                                    Text { id: alert; text: customerRow.model.alertText; color: Theme.error; font: Theme.font("caption", Ui.sx) }
                                }
                                Row {
                                    visible: customerRow.model.tierName.length > 0 || customerRow.model.isNew
                                    spacing: Ui.w(Theme.spaceSm)
                                    clip: true
                                    CustomerBadge { visible: customerRow.model.tierName.length > 0; label: customerRow.model.tierName; star: true; fill: customerRow.model.tierBackground || Theme.softAccentFill; ink: customerRow.model.tierForeground || Theme.accent }
                                    CustomerBadge { visible: customerRow.model.isNew; label: Loc.tr3("New", "新客", "新客") }
                                }
                            }
                        }
                        Column {
                            width: table.flexible
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: Ui.h(Theme.space2xs)
                            Text { visible: customerRow.model.phoneText.length > 0; width: parent.width; elide: Text.ElideRight; text: "☎ " + customerRow.model.phoneText; textFormat: Text.PlainText; color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx) }
                            Text { visible: customerRow.model.emailText.length > 0; width: parent.width; elide: Text.ElideRight; text: "✉ " + customerRow.model.emailText; textFormat: Text.PlainText; color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx) }
                            Text { visible: customerRow.model.phoneText.length === 0 && customerRow.model.emailText.length === 0; text: "—"; color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx) }
                        }
                        Text { width: table.wLast; anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; text: customerRow.model.lastVisitText; color: Theme.text; font: Theme.font("bodyMedium", Ui.sx) }
                        Text { objectName: "customerNextAppointment"; width: table.wNext; anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; text: customerRow.model.nextAppointmentText; color: Theme.text; font: Theme.font("bodyMedium", Ui.sx) }
                        Text { width: table.wSpend; anchors.verticalCenter: parent.verticalCenter; horizontalAlignment: Text.AlignRight; elide: Text.ElideRight; text: customerRow.model.spendText; color: Theme.text; font: Theme.font("bodyStrong", Ui.sx) }
                    }
                }
            }

            Column {
                objectName: "customersSkeleton"
                anchors { top: columnHeader.bottom; left: parent.left; right: parent.right }
                visible: screen.vm.bodyState === "loading"
                Repeater {
                    model: 8
                    Rectangle {
                        width: parent.width; height: Ui.h(68); color: Theme.cardSurface
                        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
                        Rectangle { x: Ui.w(16); anchors.verticalCenter: parent.verticalCenter; width: Ui.r(40); height: width; radius: width / 2; color: Theme.raisedFill }
                        Rectangle { x: Ui.w(68); y: Ui.h(20); width: Ui.w(160); height: Ui.h(10); radius: height / 2; color: Theme.raisedFill }
                        Rectangle { x: Ui.w(68); y: Ui.h(38); width: Ui.w(90); height: Ui.h(10); radius: height / 2; color: Theme.raisedFill }
                        Rectangle { x: table.flexible + Ui.w(32); y: Ui.h(29); width: Ui.w(140); height: Ui.h(10); radius: height / 2; color: Theme.raisedFill }
                        Rectangle { anchors.right: parent.right; anchors.rightMargin: Ui.w(Theme.space2xl); y: Ui.h(29); width: Ui.w(70); height: Ui.h(10); radius: height / 2; color: Theme.raisedFill }
                    }
                }
            }

            Column {
                objectName: "customersState-" + screen.vm.bodyState
                anchors { top: columnHeader.bottom; topMargin: Ui.h(80); horizontalCenter: parent.horizontalCenter }
                visible: screen.vm.bodyState !== "rows" && screen.vm.bodyState !== "loading"
                spacing: Ui.h(Theme.spaceLg)
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: screen.vm.bodyState === "loadError" ? "⚠" : "☺"; color: Theme.accent; font: Theme.font("glyphHuge", Ui.sx) }
                Text { objectName: "customersStateTitle"; anchors.horizontalCenter: parent.horizontalCenter; text: screen.vm.stateTitle; color: Theme.text; font: Theme.font("sheetTitle", Ui.sx) }
                Text {
                    objectName: "customersStateBody"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, Ui.w(420))
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: screen.vm.stateBody
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("bodyLarge", Ui.sx)
                }
            }
        }

        Rectangle {
            id: pager
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: Ui.w(Theme.space6xl); rightMargin: Ui.w(Theme.space6xl) }
            height: Ui.h(52)
            color: Theme.pageBackground
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
            Text {
                objectName: "customersPaginationInfo"
                anchors.verticalCenter: parent.verticalCenter
                text: screen.vm.paginationText
                color: Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
            }
            Row {
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                spacing: Ui.w(Theme.space2xs)
                Repeater {
                    model: screen.vm.pages.buttons
                    Rectangle {
                        id: pageButton
                        required property var modelData
                        required property int index
                        objectName: pageButton.modelData.kind === "page" ? "customersPage-" + pageButton.modelData.page
                                  : pageButton.modelData.kind === "gap" ? "customersPageGap-" + pageButton.index
                                  : pageButton.modelData.kind === "previous" ? "customersPage-prev" : "customersPage-next"
                        width: Ui.r(36); height: Ui.r(36); radius: Ui.r(Theme.radiusSm)
                        color: pageButton.modelData.current ? Theme.accent : Theme.clear
                        opacity: (pageButton.modelData.kind === "previous" || pageButton.modelData.kind === "next") && !pageButton.modelData.enabled ? 0.4 : 1
                        KitText {
                            anchors.centerIn: parent
                            text: pageButton.modelData.label
                            color: pageButton.modelData.current ? Theme.onPrimary : Theme.text
                            textStyle: "bodyCompact"
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: pageButton.modelData.enabled
                            onClicked: screen.vm.pages.goTo(pageButton.modelData.page)
                        }
                    }
                }
            }
        }

        KitMenu {
            id: sortMenu
            objectName: "customersSortMenu"
            opener: sortButton
            x: -Ui.w(62)
            width: Ui.w(240)
            padding: 0
            Repeater {
                model: screen.vm.sortOptions
                Rectangle {
                    id: sortOption
                    required property var modelData
                    objectName: "customersSortOption-" + sortOption.modelData.name
                    readonly property bool current: screen.vm.sort === sortOption.modelData.value
                    width: sortMenu.width; height: Ui.h(44)
                    radius: Ui.r(Theme.radiusLg)
                    color: sortOption.current ? Theme.selectedRowFill : Theme.clear
                    Text { x: Ui.w(16); width: parent.width - Ui.w(48); anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; text: sortOption.modelData.label; color: sortOption.current ? Theme.accent : Theme.text; font: Theme.font(sortOption.current ? "rowAction" : "bodyCompact", Ui.sx) }
                    Text { visible: sortOption.current; anchors { right: parent.right; rightMargin: Ui.w(Theme.space2xl); verticalCenter: parent.verticalCenter } text: "✓"; color: Theme.accent; font: Theme.font("bodyCompact", Ui.sx) }
                    MouseArea { anchors.fill: parent; onClicked: { sortMenu.close(); screen.vm.setSort(sortOption.modelData.value) } }
                }
            }
        }
    }

    // The master panel and the detail.
    Item {
        anchors.fill: parent
        visible: screen.masterDetail

        Rectangle {
            id: master
            width: Ui.w(360)
            height: parent.height
            color: Theme.panelBackground
            Item {
                id: masterTitleRow
                x: Ui.w(16); y: Ui.h(8)
                width: parent.width - Ui.w(32); height: Ui.h(48)
                Text {
                    objectName: "customersMasterBack"
                    anchors { left: parent.left; right: masterNew.left; rightMargin: Ui.w(Theme.spaceSm); verticalCenter: parent.verticalCenter }
                    elide: Text.ElideRight
                    text: "‹  " + Loc.tr3("Customers", "顧客", "顾客")
                    color: Theme.text
                    font: Theme.font("headingStrong", Ui.sx)
                    Accessible.role: Accessible.Button
                    Accessible.name: Loc.tr3("Back to all customers", "返回全部客戶", "返回全部客户")
                    MouseArea { anchors.fill: parent; anchors.topMargin: -Ui.h(8); anchors.bottomMargin: -Ui.h(8); onClicked: screen.vm.closeDetail() }
                }
                Rectangle {
                    id: masterNew
                    objectName: "customersNewButton"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    width: masterNewText.implicitWidth + Ui.w(24); height: Ui.h(38); radius: Ui.r(Theme.radiusMd)
                    color: Theme.accent
                    Text { id: masterNewText; anchors.centerIn: parent; text: Loc.tr3("+ New Customer", "+ 新增客戶", "+ 新增客户"); color: Theme.onPrimary; font: Theme.font("bodyStrong", Ui.sx) }
                    MouseArea { anchors.fill: parent; onClicked: screen.vm.openNewCustomer() }
                }
            }
            CustomersSearchField {
                id: masterSearch
                anchors { top: masterTitleRow.bottom; topMargin: Ui.h(Theme.spaceSm); left: parent.left; leftMargin: Ui.w(Theme.space2xl); right: masterFilter.left; rightMargin: Ui.w(Theme.spaceLg) }
                text: screen.vm.query
                hint: Loc.tr3("Search name, phone, email...", "搜尋姓名、電話、Email...", "搜寻姓名、电话、Email...")
                onEdited: (t) => screen.vm.setQuery(t)
                onCleared: screen.vm.clearSearch()
            }
            CustomersControlShell {
                id: masterFilter
                objectName: "customersFilterButton"
                anchors { right: parent.right; rightMargin: Ui.w(Theme.space2xl); verticalCenter: masterSearch.verticalCenter }
                active: screen.vm.filterCount > 0
                onTapped: screen.vm.openFilter()
                Text { text: "⛃"; color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx); anchors.verticalCenter: parent.verticalCenter }
                Rectangle {
                    objectName: "customersFilterBadge"
                    visible: screen.vm.filterCount > 0
                    width: Math.max(height, masterBadgeText.implicitWidth + Ui.w(10)); height: Ui.h(20); radius: height / 2
                    color: Theme.accent
                    anchors.verticalCenter: parent.verticalCenter
                    Text { id: masterBadgeText; anchors.centerIn: parent; text: screen.vm.filterCount; color: Theme.onPrimary; font: Theme.font("captionStrong", Ui.sx) }
                }
                Text { text: "⌄"; color: Theme.mutedText; font: Theme.font("caption", Ui.sx); anchors.verticalCenter: parent.verticalCenter }
            }
            Flow {
                id: masterTabs
                anchors { top: masterSearch.bottom; topMargin: Ui.h(Theme.spaceMd); left: parent.left; right: parent.right; leftMargin: Ui.w(Theme.space2xl); rightMargin: Ui.w(Theme.space2xl) }
                spacing: Ui.w(Theme.spaceXs)
                Repeater {
                    model: screen.vm.masterTabs
                    Rectangle {
                        id: masterTab
                        required property var modelData
                        objectName: "customersMasterTab-" + masterTab.modelData.value
                        readonly property bool selected: screen.vm.tab === masterTab.modelData.value
                        width: mt.implicitWidth + Ui.w(20); height: Ui.h(32); radius: height / 2
                        color: masterTab.selected ? Theme.softAccentFill : Theme.clear
                        Text { id: mt; anchors.centerIn: parent; text: masterTab.modelData.label; color: masterTab.selected ? Theme.accent : Theme.mutedText; font: Theme.font("bodyStrong", Ui.sx) }
                        MouseArea { anchors.fill: parent; anchors.topMargin: -Ui.h(8); anchors.bottomMargin: -Ui.h(8); onClicked: screen.vm.setTab(masterTab.modelData.value) }
                    }
                }
            }
            ListView {
                id: masterList
                objectName: "customersMasterList"
                anchors { top: masterTabs.bottom; topMargin: Ui.h(Theme.spaceMd); left: parent.left; right: parent.right; bottom: parent.bottom }
                clip: true
                model: screen.vm.masterRows
                Connections { target: screen.vm; function onListKeyChanged() { if (masterList.lastKey !== screen.vm.listKey) { masterList.lastKey = screen.vm.listKey; masterList.positionViewAtBeginning() } } }
                property string lastKey
                delegate: Rectangle {
                    id: customerCard
                    required property var model
                    objectName: "customerCard-" + customerCard.model.customerId
                    readonly property bool selected: customerCard.model.customerId === screen.vm.selectedId
                    width: masterList.width; height: Ui.h(76)
                    color: customerCard.selected ? Theme.selectedRowFill : Theme.clear
                    CustomerAvatar {
                        x: Ui.w(16); anchors.verticalCenter: parent.verticalCenter
                        diameter: Ui.r(36)
                        initials: customerCard.model.initials
                        ink: customerCard.model.tierName.length > 0 ? customerCard.model.tierForeground : Theme.accent
                        fill: customerCard.model.tierName.length > 0 ? customerCard.model.tierBackground : Theme.softAccentFill
                        tier: customerCard.model.tierName.length > 0
                    }
                    Column {
                        x: Ui.w(64); width: parent.width - x - Ui.w(80)
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Ui.h(Theme.space3xs)
                        Row {
                            width: parent.width
                            spacing: Ui.w(Theme.spaceXs)
                            Text { width: Math.min(implicitWidth, parent.width - Ui.w(90)); elide: Text.ElideRight; text: customerCard.model.name; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("bodyStrong", Ui.sx) }
                            Text { objectName: "customerCardAlert-" + customerCard.model.customerId; visible: customerCard.model.alertText.length > 0; text: "⚠"; color: Theme.danger; font: Theme.font("bodyStrong", Ui.sx) }
                            CustomerBadge { visible: customerCard.model.tierName.length > 0; label: customerCard.model.tierName; star: true; fill: customerCard.model.tierBackground || Theme.softAccentFill; ink: customerCard.model.tierForeground || Theme.accent }
                            CustomerBadge { visible: customerCard.model.isNew; label: Loc.tr3("New", "新客", "新客") }
                        }
                        Text { visible: customerCard.model.phoneText.length > 0; width: parent.width; elide: Text.ElideRight; text: customerCard.model.phoneText; textFormat: Text.PlainText; color: Theme.mutedText; font: Theme.font("captionStrong", Ui.sx) }
                        Text {
                            width: parent.width; elide: Text.ElideRight
                            text: customerCard.model.lastVisitAgoText
                            color: Theme.mutedText; font: Theme.font("captionStrong", Ui.sx)
                        }
                    }
                    Text { anchors { right: parent.right; rightMargin: Ui.w(Theme.space2xl); verticalCenter: parent.verticalCenter } text: customerCard.model.spendText; color: Theme.text; font: Theme.font("captionStrong", Ui.sx) }
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
                    MouseArea { anchors.fill: parent; onClicked: screen.vm.select(customerCard.model.customerId) }
                }
            }
        }

        Rectangle {
            id: detailPane
            objectName: "customerDetailScroll"
            anchors { left: master.right; right: parent.right; top: parent.top; bottom: parent.bottom }
            color: Theme.cardSurface
            Rectangle { width: 1; height: parent.height; color: Theme.divider }

            Text {
                objectName: "customerDetailMissing"
                anchors.centerIn: parent
                visible: screen.vm.detailState === "missing"
                text: Loc.tr3("This customer is no longer available.", "找不到這位客戶。", "找不到这位客户。")
                color: Theme.mutedText
                font: Theme.font("lead", Ui.sx)
            }
            BusyIndicatorDots { anchors.centerIn: parent; visible: screen.vm.detailState === "loading" }

            Flickable {
                id: detailFlick
                anchors.fill: parent
                visible: screen.vm.detailState === "customer"
                NumberAnimation { id: scrollAnim; target: detailFlick; property: "contentY"; duration: Theme.animateChanges ? 200 : 0; easing.type: Easing.OutCubic }
                contentHeight: detailColumn.implicitHeight + Ui.h(40)
                clip: true
                Column {
                    id: detailColumn
                    x: Ui.w(28); y: Ui.h(20)
                    width: detailPane.width - Ui.w(56)
                    spacing: Ui.h(Theme.space2xl)

                    Item {
                        width: parent.width; height: Ui.h(72)
                        Text {
                            objectName: "customerDetailBack"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "‹"
                            color: Theme.text
                            font: Theme.font("glyphLarge", Ui.sx)
                            MouseArea { anchors.fill: parent; anchors.margins: -Ui.r(12); onClicked: screen.vm.closeDetail() }
                        }
                        CustomerAvatar {
                            x: Ui.w(32); anchors.verticalCenter: parent.verticalCenter
                            diameter: Ui.r(60); fontSize: 20
                            initials: screen.vm.detailHead.initials
                            ink: screen.vm.detailHead.hasTier ? screen.vm.detailHead.tierForeground : Theme.accent
                            fill: screen.vm.detailHead.hasTier ? screen.vm.detailHead.tierBackground : Theme.softAccentFill
                            tier: screen.vm.detailHead.hasTier
                        }
                        Column {
                            x: Ui.w(32) + Ui.r(60) + Ui.w(16)
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: Ui.h(Theme.space2xs)
                            Row {
                                spacing: Ui.w(Theme.spaceSm)
                                Text { objectName: "customerDetailName"; text: screen.vm.detailHead.name; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("brandName", Ui.sx) }
                                CustomerBadge { anchors.verticalCenter: parent.verticalCenter; visible: screen.vm.detailHead.hasTier; label: screen.vm.detailHead.tierName; star: true; fill: screen.vm.detailHead.hasTier ? screen.vm.detailHead.tierBackground : Theme.softAccentFill; ink: screen.vm.detailHead.hasTier ? screen.vm.detailHead.tierForeground : Theme.accent }
                                CustomerBadge { anchors.verticalCenter: parent.verticalCenter; visible: screen.vm.detailHead.isNew; label: Loc.tr3("New", "新客", "新客") }
                                Rectangle {
                                    objectName: "customerDetailEdit"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Ui.r(40); height: Ui.r(40); radius: Ui.r(Theme.radiusSm)
                                    color: Theme.cardSurface
                                    border.width: 1; border.color: Theme.border
                                    Accessible.name: Loc.tr3("Edit profile", "編輯資料", "编辑资料")
                                    Text { anchors.centerIn: parent; text: "✎"; color: Theme.accent; font: Theme.font("bodyLarge", Ui.sx) }
                                    MouseArea { anchors.fill: parent; anchors.margins: -Ui.r(4); onClicked: screen.vm.openEditProfile() }
                                }
                            }
                            Text { text: screen.vm.detailHead.contact; textFormat: Text.PlainText; color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx) }
                            Row {
                                objectName: "customerDetailTags"
                                spacing: Ui.w(Theme.spaceXs)
                                Repeater {
                                    model: screen.vm.detailHead.tags
                                    Rectangle {
                                        id: detailTag
                                        required property string modelData
                                        height: Ui.h(24); width: tagText.implicitWidth + Ui.w(16); radius: height / 2
                                        color: Theme.softAccentFill
                                        Text { id: tagText; anchors.centerIn: parent; text: detailTag.modelData; textFormat: Text.PlainText; color: Theme.accent; font: Theme.font("caption", Ui.sx) }
                                    }
                                }
                            }
                        }
                    }

                    Row {
                        spacing: Ui.w(Theme.spaceLg)
                        Repeater {
                            model: [
                                { l: Loc.tr3("Total Spend", "累計消費", "累计消费"), v: screen.vm.detailHead.totalSpend },
                                { l: Loc.tr3("Visits", "到店次數", "到店次数"), v: screen.vm.detailHead.visits },
                                { l: Loc.tr3("Last Visit", "上次到店", "上次到店"), v: screen.vm.detailHead.lastVisit },
                                { l: Loc.tr3("Points", "積分", "积分"), v: screen.vm.detailHead.points },
                                { l: Loc.tr3("Store Credit", "店內儲值金", "店内储值金"), v: screen.vm.detailHead.storeCredit }
                            ]
                            Rectangle {
                                id: summaryCell
                                required property var modelData
                                width: (detailColumn.width - Ui.w(48)) / 5; height: Ui.h(72)
                                radius: Ui.r(Theme.radiusMd)
                                color: Theme.raisedFill
                                Column {
                                    anchors.centerIn: parent
                                    spacing: Ui.h(Theme.space2xs)
                                    Text { anchors.horizontalCenter: parent.horizontalCenter; text: summaryCell.modelData.l.toUpperCase(); color: Theme.mutedText; font: Theme.font("chip", Ui.sx) }
                                    Text { anchors.horizontalCenter: parent.horizontalCenter; text: summaryCell.modelData.v; color: Theme.text; font: Theme.font("headingStrong", Ui.sx) }
                                }
                            }
                        }
                    }

                    Rectangle {
                        objectName: "customerAlertBanner"
                        visible: screen.vm.alertBanner.length > 0
                        width: parent.width
                        height: bannerText.implicitHeight + Ui.h(20)
                        radius: Ui.r(Theme.radiusMd)
                        color: Theme.noticeErrorFill
                        Text {
                            id: bannerText
                            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: Ui.w(Theme.spaceXl); rightMargin: Ui.w(Theme.spaceXl) }
                            wrapMode: Text.Wrap
                            text: "⚠ " + screen.vm.alertBanner
                            textFormat: Text.PlainText
                            color: Theme.noticeErrorText
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                    }

                    Row {
                        spacing: Ui.w(Theme.spaceLg)
                        z: 5
                        KitButton {
                            objectName: "customerActionBook"
                            visible: screen.vm.appointmentsEnabled
                            filled: true
                            enabled: !screen.vm.bookingBusy
                            text: Loc.tr3("Book Appointment", "預約", "预约")
                            onClicked: screen.vm.bookAppointment()
                        }
                        KitButton { objectName: "customerActionAddNote"; text: Loc.tr3("Add Customer Note", "新增客戶備註", "新增客户备注"); onClicked: screen.vm.openNote(-1) }
                        CustomerMoreMenu {
                            vm: screen.vm
                            onViewOrders: if (screen.router) screen.router.go("/tickets", screen.vm.ticketsOfSelected())
                        }
                    }

                    Row {
                        width: parent.width
                        height: Ui.h(48)
                        Repeater {
                            model: [Loc.tr3("Overview", "總覽", "总览"), Loc.tr3("Visits & History", "到店紀錄", "到店纪录"),
                                    Loc.tr3("Membership", "會員", "会员"), Loc.tr3("Packages & Credit", "套餐與儲值", "套餐与储值")]
                            Item {
                                id: detailTab
                                required property string modelData
                                required property int index
                                objectName: "customerDetailTab-" + detailTab.index
                                width: parent.width / 4; height: parent.height
                                Text { anchors.centerIn: parent; text: detailTab.modelData; elide: Text.ElideRight; width: Math.min(implicitWidth, parent.width); color: screen.vm.detailTab === detailTab.index ? Theme.accent : Theme.mutedText; font: Theme.font("leadStrong", Ui.sx) }
                                Rectangle { visible: screen.vm.detailTab === detailTab.index; anchors.bottom: parent.bottom; width: parent.width; height: Ui.h(3); color: Theme.accent }
                                MouseArea { anchors.fill: parent; onClicked: screen.vm.setDetailTab(detailTab.index) }
                            }
                        }
                    }

                    // The four tabs, made once with the pane and shown one at a time: a tab made
                    // and dropped at each switch would run its bindings while it is taken apart.
                    CustomerOverviewTab {
                        id: overviewTab
                        width: detailColumn.width
                        visible: screen.vm.detailTab === 0 && screen.vm.hasSelection
                        vm: screen.vm.overview
                        onViewAllVisits: screen.vm.setDetailTab(1)
                        onOpenVisit: (ticketId) => screen.vm.visits.openVisit(ticketId)
                        onOpenNote: (noteId) => screen.vm.openNote(noteId)
                        // Folding the records brings the card back into view, once the column has
                        // laid itself out again.
                        Timer {
                            id: revealAppointments
                            interval: 0
                            onTriggered: {
                                const card = overviewTab.appointmentsCard
                                if (!card || !card.visible) return
                                const y = card.mapToItem(detailFlick.contentItem, 0, 0).y
                                if (y < detailFlick.contentY) {
                                    scrollAnim.to = y
                                    scrollAnim.restart()
                                }
                            }
                        }
                        Connections {
                            target: screen.vm.overview
                            function onAppointmentsCollapsed() { revealAppointments.restart() }
                        }
                    }
                    CustomerVisitsTab {
                        width: detailColumn.width
                        visible: screen.vm.detailTab === 1 && screen.vm.hasSelection
                        vm: screen.vm.visits
                    }
                    CustomerMembershipTab {
                        width: detailColumn.width
                        visible: screen.vm.detailTab === 2 && screen.vm.hasSelection
                        view: screen.vm.membershipView
                    }
                    CustomerPackagesTab {
                        width: detailColumn.width
                        visible: screen.vm.detailTab === 3 && screen.vm.hasSelection
                        view: screen.vm.packagesView
                        rowsModel: screen.vm.packageRows
                        onBook: (id) => screen.vm.bookWithPackage(id)
                        onTogglePackage: (id) => screen.vm.togglePackage(id)
                        onPackageAction: (id, chip) => screen.vm.packageAction(id, chip)
                        onViewAllUsage: screen.vm.openPackageUsage()
                        onManageCredit: screen.vm.openStoreCredit()
                    }
                }
            }
        }
    }

    Connections {
        target: screen.vm.visits
        // A visit's full ticket, from its drawer: the customers screen is left.
        function onOpenTicketRequested(ticketId) { if (screen.router) screen.router.go("/tickets", ticketId) }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The booking form: the people, note, date and repeat on the left; the services, the conflict pill
// and the resources on the right; "Confirm" in the footer. Everything it shows comes from its
// view-model, and every tap goes back to it.
Popup {
    id: dialog
    objectName: "bookingModal"
    required property BookingFormViewModel vm
    signal result(var value)
    property bool answered: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    width: Math.min(Ui.w(1120), parent ? parent.width - Ui.w(24) : Ui.w(1120))
    height: Math.min(Ui.h(738), parent ? parent.height - Ui.h(24) : Ui.h(738))
    Overlay.modal: Rectangle { color: Theme.scrim }
    background: Rectangle {
        radius: Ui.r(Theme.radius2xl)
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.cardOutline
    }
    onClosed: if (!answered) { answered = true; vm.close(); result(undefined) }
    // Brings a guest's tab to the strip's start and, when asked, the left column back to its top,
    // once the tabs are laid out.
    function revealGuest(guestIndex, columnTop) {
        const tabs = dialog.vm.guestTabs
        let row = -1
        for (let i = 0; i < tabs.length; ++i)
            if (Number(tabs[i].guestIndex) === guestIndex)
                row = i
        if (row >= 0) {
            guestTabStrip.forceLayout()
            const from = guestTabStrip.contentX
            guestTabStrip.positionViewAtIndex(row, ListView.Beginning)
            // At the strip's end the tab cannot lead: it is then shown whole.
            guestTabStrip.positionViewAtIndex(row, ListView.Contain)
            const to = guestTabStrip.contentX
            guestTabStrip.contentX = from
            tabReveal.to = to
            tabReveal.restart()
        }
        if (columnTop && left.contentY > 0) {
            columnReveal.to = 0
            columnReveal.restart()
        }
    }
    // Scrolls the left column to its end unless the repeat count stepper is wholly in view.
    function revealRecurrence() {
        // Lay the options out now, inside out, so that their place is known.
        recurrence.forceLayout()
        repeat.forceLayout()
        leftColumn.forceLayout()
        const row = recurrence.countRow
        const top = row.mapToItem(left.contentItem, 0, 0).y
        if (top >= left.contentY && top + row.height <= left.contentY + left.height)
            return
        // The column's own height: its content height follows only after this frame.
        columnReveal.to = Math.max(0, leftColumn.implicitHeight + Ui.h(Theme.space2xl) - left.height)
        columnReveal.restart()
    }
    // The reveals run once the change is laid out, on the next turn of the event loop.
    Timer {
        id: guestReveal
        property int guestIndex: 0
        property bool columnTop: false
        interval: 0
        onTriggered: dialog.revealGuest(guestReveal.guestIndex, guestReveal.columnTop)
    }
    Timer { id: recurrenceReveal; interval: 0; onTriggered: dialog.revealRecurrence() }
    NumberAnimation { id: tabReveal; target: guestTabStrip; property: "contentX"; duration: 180; easing.type: Easing.OutCubic }
    NumberAnimation { id: columnReveal; target: left; property: "contentY"; duration: 180; easing.type: Easing.OutCubic }
    Connections {
        target: dialog.vm
        function onRevealGuest(guestIndex, columnTop) {
            guestReveal.guestIndex = guestIndex
            guestReveal.columnTop = columnTop
            guestReveal.restart()
        }
    }
    Connections {
        target: dialog.vm
        // The view-model may close after this popup went (the opener ends the run): nothing left to close.
        function onClosed() { if (dialog && !dialog.answered) { dialog.answered = true; dialog.close(); dialog.result(true) } }
    }

    component SectionTitle: Row {
        id: sectionTitle
        property string icon
        property string text
        spacing: Ui.w(Theme.spaceSm)
        AppIcon { name: sectionTitle.icon; size: Ui.r(18); color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: sectionTitle.text
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("titleSmall", Ui.sx)
        }
    }

    component Tile: Rectangle {
        id: tile
        property string icon
        property string label
        signal tapped()
        implicitHeight: Ui.h(48)
        radius: Ui.r(Theme.radiusLg)
        color: Theme.inputFill
        border.width: 1
        border.color: Theme.controlOutline
        Row {
            anchors.fill: parent
            anchors.leftMargin: Ui.w(Theme.spaceLg)
            spacing: Ui.w(Theme.spaceSm)
            AppIcon { name: tile.icon; size: Ui.r(18); color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: tile.width - Ui.w(48)
                text: tile.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
        MouseArea { anchors.fill: parent; onClicked: tile.tapped() }
    }

    component LinkText: Text {
        id: link
        signal tapped()
        textFormat: Text.PlainText
        color: Theme.accent
        font: Theme.font("captionStrong", Ui.sx)
        MouseArea { anchors.fill: parent; anchors.margins: -Ui.h(10); enabled: link.enabled; onClicked: link.tapped() }
    }

    contentItem: Item {
        // ---- header ----
        Item {
            id: header
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: Ui.h(60)
            Row {
                anchors { left: parent.left; leftMargin: Ui.w(Theme.space2xl); verticalCenter: parent.verticalCenter }
                spacing: Ui.w(Theme.spaceSm)
                AppIcon { name: "calendar"; size: Ui.r(22); color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "bookingTitle"
                    text: dialog.vm.title
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("dialogTitle", Ui.sx)
                }
            }
            IconActionButton {
                objectName: "bookingClose"
                anchors { right: parent.right; rightMargin: Ui.w(Theme.spaceLg); verticalCenter: parent.verticalCenter }
                iconName: "close"
                onTapped: dialog.close()
            }
            Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Theme.divider }
        }

        // ---- left column ----
        Flickable {
            id: left
            objectName: "bookingLeftColumn"
            anchors { left: parent.left; top: header.bottom; bottom: footer.top; leftMargin: Ui.w(Theme.space2xl) }
            width: Ui.w(468)
            clip: true
            contentHeight: leftColumn.implicitHeight + Ui.h(Theme.space2xl)
            Column {
                id: leftColumn
                width: parent.width
                topPadding: Ui.h(Theme.spaceXl)
                spacing: Ui.h(Theme.spaceXl)

                // guest tabs (appointment mode)
                Column {
                    width: parent.width
                    visible: dialog.vm.isAppointment
                    spacing: Ui.h(Theme.spaceXs)
                    Row {
                        width: parent.width
                        spacing: Ui.w(Theme.spaceSm)
                        ListView {
                            id: guestTabStrip
                            objectName: "guestTabScroller"
                            width: parent.width - addGuest.implicitWidth - Ui.w(Theme.spaceSm) * 2 - Ui.w(8)
                            height: Ui.h(56)
                            orientation: ListView.Horizontal
                            spacing: Ui.w(Theme.spaceSm)
                            clip: true
                            model: dialog.vm.guestTabs
                            delegate: Rectangle {
                                id: entry1
                                required property var modelData
                                objectName: "guestTab-" + entry1.modelData.guestIndex
                                width: Math.max(Ui.w(48), tabRow.implicitWidth + Ui.w(24))
                                height: Ui.h(52)
                                radius: Ui.r(Theme.radiusLg)
                                color: entry1.modelData.selected ? Theme.softAccentFill : Theme.clear
                                border.width: entry1.modelData.hasError || entry1.modelData.selected ? 1.5 : 1
                                border.color: entry1.modelData.hasError ? Theme.error : entry1.modelData.selected ? Theme.accent : Theme.controlOutline
                                Row {
                                    id: tabRow
                                    anchors.centerIn: parent
                                    spacing: Ui.w(Theme.spaceXs)
                                    Column {
                                        anchors.verticalCenter: parent.verticalCenter
                                        Text {
                                            text: entry1.modelData.label
                                            textFormat: Text.PlainText
                                            color: Theme.text
                                            font: Theme.font("labelStrong", Ui.sx)
                                        }
                                        Text {
                                            visible: entry1.modelData.name.length > 0
                                            width: Math.min(implicitWidth, Ui.w(120))
                                            text: entry1.modelData.name
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            color: Theme.mutedText
                                            font: Theme.font("caption", Ui.sx)
                                        }
                                    }
                                    Rectangle {
                                        visible: entry1.modelData.serviceCount >= 0
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: Ui.r(20); height: Ui.r(20); radius: height / 2
                                        color: Theme.raisedFill
                                        Text {
                                            anchors.centerIn: parent
                                            text: entry1.modelData.serviceCount
                                            color: Theme.text
                                            font: Theme.font("caption", Ui.sx)
                                        }
                                    }
                                    AppIcon {
                                        objectName: "guestTabError"
                                        visible: entry1.modelData.hasError
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "error"; size: Ui.r(16); color: Theme.error
                                    }
                                }
                                MouseArea { anchors.fill: parent; onClicked: dialog.vm.selectGuest(entry1.modelData.guestIndex) }
                            }
                        }
                        Rectangle { width: 1; height: Ui.h(36); color: Theme.divider; anchors.verticalCenter: parent.verticalCenter }
                        LinkText {
                            id: addGuest
                            objectName: "addGuest"
                            anchors.verticalCenter: parent.verticalCenter
                            enabled: dialog.vm.canAddGuest
                            opacity: enabled ? 1 : 0.45
                            text: Loc.tr3("Add guest", "加一位", "加一位")
                            onTapped: dialog.vm.addGuest()
                        }
                    }
                    Text {
                        objectName: "guestLimitHint"
                        visible: !dialog.vm.canAddGuest
                        text: Loc.tr3("Up to 10 people per booking, booker included", "每筆預約最多 10 人（含預約人）", "每笔预约最多 10 人（含预约人）")
                        textFormat: Text.PlainText
                        color: Theme.mutedText
                        font: Theme.font("caption", Ui.sx)
                    }
                }

                // booker
                Column {
                    width: parent.width
                    visible: dialog.vm.activeGuest === 0
                    spacing: Ui.h(Theme.spaceSm)
                    SectionTitle { icon: "people"; text: Loc.tr3("Customer", "客戶", "客户") }
                    Rectangle {
                        objectName: "walkInGuestChoice"
                        visible: !dialog.vm.isAppointment
                        width: parent.width
                        height: Ui.h(44)
                        radius: Ui.r(Theme.radiusLg)
                        color: !dialog.vm.booker["hasCustomer"] ? Theme.softAccentFill : Theme.clear
                        border.width: 1
                        border.color: !dialog.vm.booker["hasCustomer"] ? Theme.accent : Theme.controlOutline
                        Text {
                            anchors { left: parent.left; leftMargin: Ui.w(Theme.spaceLg); verticalCenter: parent.verticalCenter }
                            text: Loc.tr3("Walk-in guest", "現場客（無會員）", "现场客（无会员）")
                            textFormat: Text.PlainText
                            color: !dialog.vm.booker["hasCustomer"] ? Theme.accent : Theme.text
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                        MouseArea { anchors.fill: parent; onClicked: if (dialog.vm.booker["hasCustomer"]) dialog.vm.clearCustomer() }
                    }
                    Row {
                        visible: !dialog.vm.booker["hasCustomer"]
                        width: parent.width
                        spacing: Ui.w(Theme.spaceSm)
                        Rectangle {
                            objectName: "customerSearch"
                            width: parent.width - Ui.w(56)
                            height: Ui.h(48)
                            radius: Ui.r(Theme.radiusLg)
                            color: Theme.inputFill
                            border.width: dialog.vm.customerError ? 1.5 : 1
                            border.color: dialog.vm.customerError ? Theme.error : Theme.controlOutline
                            Row {
                                anchors { fill: parent; leftMargin: Ui.w(Theme.spaceLg) }
                                spacing: Ui.w(Theme.spaceSm)
                                AppIcon { name: "search"; size: Ui.r(18); color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: Loc.tr3("Search customer by name or phone", "搜尋客戶姓名或電話", "搜寻客户姓名或电话")
                                    textFormat: Text.PlainText
                                    color: Theme.hintText
                                    font: Theme.font("bodyMedium", Ui.sx)
                                }
                            }
                            MouseArea { anchors.fill: parent; onClicked: dialog.vm.pickCustomer() }
                        }
                        Rectangle {
                            objectName: "addCustomer"
                            width: Ui.h(48); height: Ui.h(48)
                            radius: Ui.r(Theme.radiusLg)
                            color: Theme.accent
                            AppIcon { anchors.centerIn: parent; name: "plus"; size: Ui.r(20); color: Theme.onPrimary }
                            MouseArea { anchors.fill: parent; onClicked: dialog.vm.addNewCustomer() }
                        }
                    }
                    Rectangle {
                        objectName: "bookerCard"
                        visible: dialog.vm.booker["hasCustomer"]
                        width: parent.width
                        height: Ui.h(64)
                        radius: Ui.r(Theme.radiusLg)
                        color: Theme.raisedFill
                        Column {
                            anchors { left: parent.left; leftMargin: Ui.w(Theme.spaceLg); verticalCenter: parent.verticalCenter }
                            Text {
                                text: dialog.vm.booker["name"] || ""
                                textFormat: Text.PlainText
                                color: Theme.text
                                font: Theme.font("bodyStrong", Ui.sx)
                            }
                            Text {
                                text: dialog.vm.booker["phone"] || ""
                                textFormat: Text.PlainText
                                color: Theme.mutedText
                                font: Theme.font("caption", Ui.sx)
                            }
                        }
                        LinkText {
                            anchors { right: parent.right; rightMargin: Ui.w(Theme.spaceLg); verticalCenter: parent.verticalCenter }
                            text: Loc.tr3("Remove", "移除", "移除")
                            onTapped: dialog.vm.clearCustomer()
                        }
                    }
                    RiskBadge {
                        objectName: "bookerRiskBadge"
                        visible: !!dialog.vm.risk["visible"]
                        noShows: dialog.vm.risk["noShows"] || 0
                        lateCancels: dialog.vm.risk["lateCancels"] || 0
                        high: !!dialog.vm.risk["high"]
                    }
                    CustomerRedeemablePackagesPanel {
                        objectName: "bookingPackageCards"
                        width: parent.width
                        vm: dialog.vm.packagePanel
                    }
                }

                // companion
                Column {
                    width: parent.width
                    visible: dialog.vm.activeGuest > 0
                    spacing: Ui.h(Theme.spaceSm)
                    Item {
                        width: parent.width
                        height: Ui.h(28)
                        SectionTitle { icon: "people"; text: Loc.tr3("Customer", "客戶", "客户") }
                        LinkText {
                            objectName: "removeGuest"
                            anchors.right: parent.right
                            color: Theme.error
                            text: Loc.tr3("Remove guest", "移除這位", "移除这位")
                            onTapped: dialog.vm.removeGuest(dialog.vm.activeGuest)
                        }
                    }
                    Rectangle {
                        objectName: "guestCustomerCard"
                        visible: !!dialog.vm.companion["hasCustomer"]
                        width: parent.width
                        height: Ui.h(56)
                        radius: Ui.r(Theme.radiusLg)
                        color: Theme.raisedFill
                        Text {
                            anchors { left: parent.left; leftMargin: Ui.w(Theme.spaceLg); verticalCenter: parent.verticalCenter }
                            text: dialog.vm.companion["customerName"] || ""
                            textFormat: Text.PlainText
                            color: Theme.text
                            font: Theme.font("bodyStrong", Ui.sx)
                        }
                        LinkText {
                            anchors { right: parent.right; rightMargin: Ui.w(Theme.spaceLg); verticalCenter: parent.verticalCenter }
                            text: Loc.tr3("Remove", "移除", "移除")
                            onTapped: dialog.vm.unlinkGuestCustomer(dialog.vm.activeGuest)
                        }
                    }
                    CustomerRedeemablePackagesPanel {
                        objectName: "guestPackageCards"
                        width: parent.width
                        vm: dialog.vm.packagePanel
                    }
                    Column {
                        visible: !dialog.vm.companion["hasCustomer"]
                        width: parent.width
                        spacing: Ui.h(Theme.spaceSm)
                        Text {
                            objectName: "guestPlaceholderHeading"
                            visible: (dialog.vm.companion["heading"] || "").length > 0
                            text: dialog.vm.companion["heading"] || ""
                            textFormat: Text.PlainText
                            color: Theme.text
                            font: Theme.font("labelStrong", Ui.sx)
                        }
                        Tile {
                            objectName: "guestPickCustomer"
                            width: parent.width
                            icon: "search"
                            label: Loc.tr3("Choose customer", "選擇客人", "选择客人")
                            onTapped: dialog.vm.pickGuestCustomer(dialog.vm.activeGuest)
                        }
                        Text {
                            text: Loc.tr3("Or type their name (phone optional)", "或直接輸入姓名（電話可不填）", "或直接输入姓名（电话可不填）")
                            textFormat: Text.PlainText
                            color: Theme.mutedText
                            font: Theme.font("caption", Ui.sx)
                        }
                        Row {
                            width: parent.width
                            spacing: Ui.w(Theme.spaceSm)
                            GlassTextField {
                                objectName: "guestTypedName"
                                width: (parent.width - Ui.w(Theme.spaceSm)) * 0.6
                                hintText: Loc.tr3("Name (optional)", "姓名（選填）", "姓名（选填）")
                                text: dialog.vm.companion["name"] || ""
                                onEdited: text => dialog.vm.setGuestName(dialog.vm.activeGuest, text)
                            }
                            GlassTextField {
                                objectName: "guestTypedPhone"
                                width: (parent.width - Ui.w(Theme.spaceSm)) * 0.4
                                hintText: Loc.tr3("Optional", "可選", "可选")
                                inputMethodHints: Qt.ImhDialableCharactersOnly
                                text: dialog.vm.companion["phone"] || ""
                                onEdited: text => dialog.vm.setGuestPhone(dialog.vm.activeGuest, text)
                            }
                        }
                    }
                }

                // note
                Column {
                    width: parent.width
                    spacing: Ui.h(Theme.spaceSm)
                    SectionTitle { icon: "note"; text: Loc.tr3("Note", "備註", "备注") }
                    GlassTextField {
                        objectName: "bookingNote"
                        width: parent.width
                        hintText: Loc.tr3("Add a note for this service...", "為此服務新增備註...", "为此服务新增备注...")
                        text: dialog.vm.note
                        onEdited: text => dialog.vm.note = text
                    }
                }

                // date and time
                Column {
                    width: parent.width
                    visible: dialog.vm.isAppointment
                    spacing: Ui.h(Theme.spaceSm)
                    SectionTitle { icon: "calendar"; text: Loc.tr3("Date and Time", "日期與時間", "日期与时间") }
                    Row {
                        width: parent.width
                        spacing: Ui.w(Theme.spaceSm)
                        Tile {
                            objectName: "bookingDateTile"
                            width: (parent.width - Ui.w(Theme.spaceSm)) / 2
                            icon: "calendar"
                            label: dialog.vm.dateLabel
                            onTapped: dialog.vm.pickDate()
                        }
                        Tile {
                            objectName: "bookingTimeTile"
                            width: (parent.width - Ui.w(Theme.spaceSm)) / 2
                            icon: "clock"
                            label: dialog.vm.timeLabel
                            onTapped: dialog.vm.pickTime()
                        }
                    }
                    Rectangle {
                        objectName: "serviceHoursHint"
                        visible: !!dialog.vm.hoursHint["visible"]
                        width: parent.width
                        height: hintText.implicitHeight + Ui.h(20)
                        radius: Ui.r(Theme.radiusLg)
                        color: Theme.noticeWarningFill
                        border.width: 1
                        border.color: Theme.warning
                        Accessible.role: Accessible.Button
                        Accessible.description: dialog.vm.hoursHint["action"] || ""
                        Text {
                            id: hintText
                            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: Ui.w(Theme.spaceLg) }
                            text: dialog.vm.hoursHint["message"] || ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.noticeWarningText
                            font: Theme.font("caption", Ui.sx)
                        }
                        MouseArea { anchors.fill: parent; onClicked: dialog.vm.selectGuest(dialog.vm.hoursHint["guestIndex"]) }
                    }
                }

                // repeat
                Column {
                    id: repeat
                    width: parent.width
                    visible: dialog.vm.isAppointment && !dialog.vm.isParty
                    spacing: Ui.h(Theme.spaceSm)
                    Rectangle {
                        width: parent.width
                        height: Ui.h(64)
                        radius: Ui.r(Theme.radiusLg)
                        color: Theme.clear
                        border.width: 1
                        border.color: Theme.controlOutline
                        Column {
                            anchors { left: parent.left; leftMargin: Ui.w(Theme.spaceLg); right: repeatSwitch.left; verticalCenter: parent.verticalCenter }
                            Text {
                                text: Loc.tr3("Enable Recurring Appointment", "啟用週期預約", "启用周期预约")
                                textFormat: Text.PlainText
                                color: Theme.text
                                font: Theme.font("bodyStrong", Ui.sx)
                            }
                            Text {
                                width: parent.width
                                elide: Text.ElideRight
                                text: Loc.tr3("Set up weekly, bi-weekly, or monthly repeats", "設定每週、每兩週或每月重複", "设置每周、每两周或每月重复")
                                textFormat: Text.PlainText
                                color: Theme.mutedText
                                font: Theme.font("caption", Ui.sx)
                            }
                        }
                        KitSwitch {
                            id: repeatSwitch
                            objectName: "recurringSwitch"
                            anchors { right: parent.right; rightMargin: Ui.w(Theme.spaceLg); verticalCenter: parent.verticalCenter }
                            checked: dialog.vm.recurring
                            onToggled: value => { dialog.vm.setRecurring(value); if (value) recurrenceReveal.restart() }
                        }
                    }
                    RecurrenceOptions {
                        id: recurrence
                        visible: dialog.vm.recurring
                        width: parent.width
                        vm: dialog.vm
                    }
                }
            }
        }

        // ---- right column ----
        Item {
            id: right
            anchors { left: left.right; right: parent.right; top: header.bottom; bottom: footer.top; leftMargin: Ui.w(Theme.space2xl); rightMargin: Ui.w(Theme.space2xl) }
            Column {
                id: addColumn
                width: parent.width
                topPadding: Ui.h(Theme.spaceXl)
                spacing: Ui.h(Theme.spaceXs)
                Rectangle {
                    objectName: "addServiceButton"
                    width: parent.width
                    height: Ui.h(48)
                    radius: Ui.r(Theme.radiusLg)
                    color: Theme.clear
                    border.width: dialog.vm.servicesError ? 2 : 1
                    border.color: dialog.vm.servicesError ? Theme.warning : Theme.accent
                    Row {
                        anchors.centerIn: parent
                        spacing: Ui.w(Theme.spaceSm)
                        AppIcon { name: "plus"; size: Ui.r(20); color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            text: Loc.tr3("Add Service", "新增服務", "新增服务")
                            textFormat: Text.PlainText
                            color: Theme.accent
                            font: Theme.font("labelStrong", Ui.sx)
                        }
                    }
                    MouseArea { anchors.fill: parent; onClicked: dialog.vm.addService() }
                }
                Text {
                    objectName: "servicesPerGuestLimitHint"
                    visible: dialog.vm.serviceLimitHint.length > 0
                    text: dialog.vm.serviceLimitHint
                    textFormat: Text.PlainText
                    color: Theme.warning
                    font: Theme.font("caption", Ui.sx)
                }
            }
            Flickable {
                anchors { left: parent.left; right: parent.right; top: addColumn.bottom; bottom: parent.bottom; topMargin: Ui.h(Theme.spaceLg) }
                clip: true
                contentHeight: rightColumn.implicitHeight + Ui.h(Theme.spaceXl)
                Column {
                    id: rightColumn
                    width: parent.width
                    spacing: Ui.h(Theme.spaceSm)
                    Text {
                        objectName: "noServicesYet"
                        visible: dialog.vm.rows.length === 0
                        text: Loc.tr3("No services added yet", "尚未新增任何服務", "尚未新增任何服务")
                        textFormat: Text.PlainText
                        color: Theme.mutedText
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                    Repeater {
                        model: dialog.vm.rows
                        delegate: BookingServiceRow {
                            id: entry4
                            required property var modelData
                            required property int index
                            width: rightColumn.width
                            row: entry4.modelData
                            showTiming: dialog.vm.isAppointment
                            onTapped: dialog.vm.setActiveLine(entry4.modelData.index)
                            onPickStaff: dialog.vm.pickStaff(entry4.modelData.index)
                            onRemove: dialog.vm.removeService(entry4.modelData.index)
                            onEditTiming: dialog.vm.editLineTiming(entry4.modelData.index)
                        }
                    }
                    Text {
                        objectName: "guestOverlapWarning"
                        visible: dialog.vm.overlapWarning.length > 0
                        text: dialog.vm.overlapWarning
                        textFormat: Text.PlainText
                        color: Theme.warning
                        font: Theme.font("captionStrong", Ui.sx)
                    }
                    Row {
                        spacing: Ui.w(Theme.spaceXl)
                        visible: dialog.vm.showTogether || dialog.vm.showInTurn
                        LinkText {
                            objectName: "togetherAction"
                            visible: dialog.vm.showTogether
                            text: Loc.tr3("Do all at the same time", "全部同時做", "全部同时做")
                            onTapped: dialog.vm.applyTogether()
                        }
                        LinkText {
                            objectName: "inTurnAction"
                            visible: dialog.vm.showInTurn
                            text: Loc.tr3("Back to in turn", "恢復依序", "恢复依序")
                            onTapped: dialog.vm.applyInTurn()
                        }
                    }
                    Rectangle {
                        objectName: "bookingSummary"
                        visible: dialog.vm.summaryText.length > 0
                        width: parent.width
                        height: Ui.h(48)
                        radius: Ui.r(Theme.radiusLg)
                        color: Theme.softAccentFill
                        Text {
                            anchors { left: parent.left; leftMargin: Ui.w(Theme.spaceLg); right: total.left; verticalCenter: parent.verticalCenter }
                            elide: Text.ElideRight
                            text: dialog.vm.summaryText.split("•").map(s => s.trim()).join("  •  ")
                            textFormat: Text.PlainText
                            color: Theme.accent
                            font: Theme.font("captionStrong", Ui.sx)
                        }
                        Text {
                            id: total
                            objectName: "bookingTotal"
                            anchors { right: parent.right; rightMargin: Ui.w(Theme.spaceLg); verticalCenter: parent.verticalCenter }
                            text: dialog.vm.totalText
                            textFormat: Text.PlainText
                            color: Theme.accent
                            font: Theme.font("bodyBold", Ui.sx)
                        }
                    }
                    ConflictPill {
                        visible: !!dialog.vm.conflict["visible"]
                        width: parent.width
                        title: dialog.vm.conflict["title"] || ""
                        rows: dialog.vm.conflict["rows"] || []
                    }
                    // resources
                    Column {
                        visible: !!dialog.vm.resources["visible"]
                        width: parent.width
                        spacing: Ui.h(Theme.spaceSm)
                        SectionTitle { icon: "devices"; text: Loc.tr3("Resources", "資源", "资源") }
                        BusyIndicator {
                            visible: !!dialog.vm.resources["loading"]
                            running: visible
                            width: Ui.r(24); height: Ui.r(24)
                        }
                        Flow {
                            visible: !dialog.vm.resources["loading"] && !!dialog.vm.resources["showChips"]
                            width: parent.width
                            spacing: Ui.w(Theme.spaceSm)
                            Repeater {
                                model: dialog.vm.resources["chips"] || []
                                delegate: Rectangle {
                                    id: entry5
                                    required property var modelData
                                    objectName: "resourceChip-" + entry5.modelData.id
                                    width: chipColumn.implicitWidth + Ui.w(36)
                                    height: Math.max(Ui.h(44), chipColumn.implicitHeight + Ui.h(12))
                                    radius: Ui.r(Theme.radiusLg)
                                    color: entry5.modelData.inUse ? Theme.noticeWarningFill : Theme.softSuccessFill
                                    border.width: entry5.modelData.selected ? 1.5 : 1
                                    border.color: entry5.modelData.selected ? Theme.accent : Theme.border
                                    Rectangle {
                                        x: Ui.w(12); anchors.verticalCenter: parent.verticalCenter
                                        width: Ui.r(8); height: width; radius: width / 2
                                        color: entry5.modelData.inUse ? Theme.warning : Theme.success
                                    }
                                    Column {
                                        id: chipColumn
                                        x: Ui.w(26); anchors.verticalCenter: parent.verticalCenter
                                        Text { text: entry5.modelData.name; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("chip", Ui.sx) }
                                        Text {
                                            visible: entry5.modelData.statusText.length > 0
                                            text: entry5.modelData.statusText
                                            textFormat: Text.PlainText
                                            color: Theme.mutedText
                                            font: Theme.font("caption", Ui.sx)
                                        }
                                    }
                                    MouseArea { anchors.fill: parent; enabled: !entry5.modelData.locked; onClicked: dialog.vm.assignResource(entry5.modelData.id) }
                                }
                            }
                        }
                        Text {
                            visible: !dialog.vm.resources["showChips"]
                            text: Loc.tr3("Add a service to see available resources", "新增服務後才會顯示可用資源", "新增服务后才会显示可用资源")
                            textFormat: Text.PlainText
                            color: Theme.mutedText
                            font: Theme.font("caption", Ui.sx)
                        }
                        LinkText {
                            objectName: "resourcesLink"
                            text: dialog.vm.resources["serviceOnlyLink"] ? Loc.tr3("‹ This service only", "‹ 只顯示此服務", "‹ 只显示此服务")
                                                                       : Loc.tr3("See All Resources ›", "查看所有資源 ›", "查看所有资源 ›")
                            onTapped: dialog.vm.resources["serviceOnlyLink"] ? dialog.vm.showServiceResources() : dialog.vm.loadAllResources()
                        }
                    }
                }
            }
        }

        // ---- footer ----
        Item {
            id: footer
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: Ui.h(72)
            Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: Theme.divider }
            Rectangle {
                objectName: "bookingConfirm"
                anchors { right: parent.right; rightMargin: Ui.w(Theme.space2xl); verticalCenter: parent.verticalCenter }
                width: Ui.w(200)
                height: Ui.h(48)
                radius: Ui.r(Theme.radiusLg)
                color: Theme.accent
                Text {
                    anchors.centerIn: parent
                    visible: !dialog.vm.submitting
                    text: Loc.tr3("Confirm", "確認", "确认")
                    textFormat: Text.PlainText
                    color: Theme.onPrimary
                    font: Theme.font("filledButton", Ui.sx)
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: dialog.vm.submitting
                    running: visible
                    width: Ui.r(24); height: Ui.r(24)
                }
                MouseArea { anchors.fill: parent; enabled: !dialog.vm.submitting; onClicked: dialog.vm.confirm() }
            }
        }
    }
}

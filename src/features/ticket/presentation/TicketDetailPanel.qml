pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// One ticket beside the list: header, lines, money, notes and the actions its status allows.
Rectangle {
    id: panel
    objectName: "ticketDetailPanel"
    required property TicketDetailViewModel vm
    // The panel's words, header, relink band, e-gift block and merged banner (maps; their keys are
    // read as they are).
    readonly property var texts: vm.texts
    readonly property var header: vm.header
    readonly property var relink: vm.relink
    readonly property var egift: vm.egift
    readonly property var mergedBanner: vm.marks.mergedBanner
    color: Theme.panelBackground

    Connections {
        target: panel.vm
        function onNotice(kind, text) { noticeBar.kind = kind; noticeBar.text = text; noticeTimer.restart() }
    }

    // Loading placeholder.
    Column {
        visible: panel.vm.state === "loading"
        objectName: "ticketDetailSkeleton"
        x: Ui.w(24); y: Ui.h(16)
        width: parent.width - Ui.w(48)
        spacing: Ui.h(16)
        Repeater {
            model: 3
            Skeleton { required property int index; width: parent ? parent.width : 0; height: index === 0 ? Ui.h(60) : Ui.h(130); cornerRadius: 12 }
        }
    }
    Text {
        objectName: "ticketDetailError"
        visible: panel.vm.state === "failed"
        anchors.centerIn: parent
        width: parent.width - Ui.w(48)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: panel.vm.errorText
        color: Theme.error
        font: Theme.font("bodyCompact", Ui.sx)
    }

    Item {
        anchors.fill: parent
        visible: panel.vm.state === "ready"

        Rectangle {
            id: head
            width: parent.width; height: Ui.h(84)
            color: Theme.cardSurface
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
            Column {
                x: Ui.w(24); anchors.verticalCenter: parent.verticalCenter
                width: parent.width - Ui.w(90)
                spacing: Ui.h(4)
                Row {
                    spacing: Ui.w(10)
                    Text {
                        objectName: "ticketDetailCustomer"
                        text: panel.header.customer || ""
                        textFormat: Text.PlainText
                        color: Theme.text
                        font: Theme.font("headingBold", Ui.sx)
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: statusText.implicitWidth + Ui.w(12); height: Ui.h(22); radius: Ui.r(4)
                        color: Theme.dark ? panel.header.pillBackgroundDark || Theme.clear : panel.header.pillBackground || Theme.clear
                        Text {
                            id: statusText
                            objectName: "ticketDetailStatus"
                            anchors.centerIn: parent
                            text: panel.header.statusLabel || ""
                            color: Theme.dark ? panel.header.pillTextDark || Theme.text : panel.header.pillText || Theme.text
                            font: Theme.font("chipBold", Ui.sx)
                        }
                    }
                }
                Row {
                    spacing: Ui.w(8)
                    Text {
                        objectName: "ticketDetailNumber"
                        anchors.verticalCenter: parent.verticalCenter
                        text: (panel.header.number || "") + "  ·  " + (panel.header.created || "")
                        color: Theme.mutedText
                        font: Theme.font("caption", Ui.sx)
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: panel.vm.elapsed.length > 0
                        width: elapsedRow.implicitWidth + Ui.w(10); height: Ui.h(20); radius: height / 2
                        color: Theme.raisedFill
                        Row {
                            id: elapsedRow
                            anchors.centerIn: parent
                            spacing: Ui.w(3)
                            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "clock"; size: Ui.r(11); color: Theme.mutedText }
                            Text {
                                objectName: "ticketDetailElapsed"
                                anchors.verticalCenter: parent.verticalCenter
                                text: panel.vm.elapsed
                                color: Theme.mutedText
                                font: Theme.font("chipStrong", Ui.sx)
                            }
                        }
                    }
                }
            }
            Rectangle {
                objectName: "ticketDetailClose"
                anchors { right: parent.right; rightMargin: Ui.w(16); verticalCenter: parent.verticalCenter }
                width: Ui.w(38); height: width; radius: width / 2
                color: Theme.raisedFill
                Text { anchors.centerIn: parent; text: "✕"; color: Theme.mutedText; font: Theme.font("bodyCompact", Ui.sx) }
                MouseArea { anchors.fill: parent; onClicked: panel.vm.close() }
            }
        }
        Rectangle {
            id: banner
            visible: (panel.header.banner || "").length > 0
            anchors.top: head.bottom
            width: parent.width; height: visible ? Ui.h(32) : 0
            readonly property string tone: panel.header.bannerTone || "accent"
            color: tone === "success" ? Theme.softSuccessFill
                 : tone === "warning" ? Theme.noticeWarningFill
                 : tone === "error" ? Theme.noticeErrorFill : Theme.softAccentFill
            Text {
                objectName: "ticketDetailBanner"
                x: Ui.w(24); anchors.verticalCenter: parent.verticalCenter
                width: parent.width - Ui.w(48)
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: panel.header.banner || ""
                color: banner.tone === "success" ? Theme.success
                     : banner.tone === "warning" ? Theme.noticeWarningText
                     : banner.tone === "error" ? Theme.noticeErrorText : Theme.accentText
                font: Theme.font("captionStrong", Ui.sx)
            }
        }

        TicketLinkBand {
            id: mergedBand
            objectName: "ticketMergedBanner"
            anchors.top: banner.bottom
            visible: (panel.mergedBanner.text || "").length > 0
            height: visible ? implicitHeight : 0
            iconName: "merge"
            label: panel.mergedBanner.text || ""
            tappable: panel.mergedBanner.tappable === true
            onTapped: panel.vm.marks.openTicket(panel.mergedBanner.ticketId)
        }

        Flickable {
            id: body
            objectName: "ticketDetailBody"
            anchors { top: mergedBand.bottom; left: parent.left; right: parent.right; bottom: pendingNote.top }
            contentHeight: sections.implicitHeight + Ui.h(40)
            clip: true
            Column {
                id: sections
                x: Ui.w(24); y: Ui.h(16)
                width: body.width - Ui.w(48)
                spacing: Ui.h(14)

                TicketSplitLinks { marks: panel.vm.marks }
                // Who a completed ticket is for, and the way to put it on another customer.
                Rectangle {
                    objectName: "ticketCustomerRelink"
                    visible: !!panel.relink.change
                    width: parent.width; height: visible ? Ui.h(48) : 0
                    radius: Ui.r(10)
                    color: Theme.cardSurface
                    border.width: 1; border.color: Theme.cardOutline
                    AppIcon { id: relinkIcon; x: Ui.w(14); anchors.verticalCenter: parent.verticalCenter; name: "people"; color: Theme.mutedText; size: Ui.r(18) }
                    Text {
                        anchors { left: relinkIcon.right; leftMargin: Ui.w(10); right: relinkButton.left; rightMargin: Ui.w(10); verticalCenter: parent.verticalCenter }
                        text: panel.relink.names || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font: Theme.font("labelStrong", Ui.sx)
                    }
                    Item {
                        id: relinkButton
                        objectName: "ticketChangeCustomer"
                        anchors { right: parent.right; rightMargin: Ui.w(14); verticalCenter: parent.verticalCenter }
                        width: relinkRow.implicitWidth; height: Ui.h(32)
                        Row {
                            id: relinkRow
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: Ui.w(4)
                            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "edit"; color: Theme.accentText; size: Ui.r(14) }
                            Text { anchors.verticalCenter: parent.verticalCenter; text: panel.relink.change || ""; color: Theme.accentText; font: Theme.font("captionStrong", Ui.sx) }
                        }
                        MouseArea { anchors.fill: parent; enabled: !panel.vm.busy; onClicked: panel.vm.changeCustomer() }
                    }
                }

                // Guests of the booking who have no name yet.
                Repeater {
                    model: panel.vm.unnamedGuests
                    Rectangle {
                        id: guestNote
                        required property var modelData
                        objectName: "unnamedGuest-" + guestNote.modelData.index
                        width: sections.width; height: guestText.implicitHeight + Ui.h(20)
                        radius: Ui.r(10)
                        color: Theme.softAccentFill
                        AppIcon { id: guestIcon; x: Ui.w(12); anchors.verticalCenter: parent.verticalCenter; name: "note"; color: Theme.accentText; size: Ui.r(16) }
                        Text {
                            id: guestText
                            anchors { left: guestIcon.right; leftMargin: Ui.w(8); right: nameButton.left; rightMargin: Ui.w(8); verticalCenter: parent.verticalCenter }
                            wrapMode: Text.Wrap
                            text: guestNote.modelData.text
                            textFormat: Text.PlainText
                            color: Theme.text
                            font: Theme.font("caption", Ui.sx)
                        }
                        Text {
                            id: nameButton
                            objectName: "nameGuest-" + guestNote.modelData.index
                            anchors { right: parent.right; rightMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
                            text: guestNote.modelData.action
                            color: Theme.accentText
                            font: Theme.font("captionStrong", Ui.sx)
                            MouseArea { anchors.fill: parent; anchors.margins: -Ui.h(8); onClicked: panel.vm.nameGuest(guestNote.modelData.index) }
                        }
                    }
                }

                // Services: where a guided tour shows the lines.
                TourAnchor {
                    anchorKey: "tickets.service_line"
                    width: parent.width
                    height: servicesColumn.implicitHeight
                    visible: panel.vm.services.length > 0 || panel.vm.isOpen
                    Column {
                        id: servicesColumn
                        width: parent.width
                        spacing: Ui.h(8)
                        Text { text: panel.texts.services; color: Theme.mutedText; font: Theme.font("captionStrong", Ui.sx) }
                        Text { visible: panel.vm.services.length === 0; text: panel.texts.noLines; color: Theme.hintText; font: Theme.font("bodyMedium", Ui.sx) }
                        Repeater {
                            model: panel.vm.services
                            Rectangle {
                                required property var modelData
                                id: serviceLine
                                readonly property var line: serviceLine.modelData
                                objectName: "ticketServiceLine_" + serviceLine.modelData.id
                                width: sections.width; height: Math.max(Ui.h(64), lineInfo.implicitHeight + Ui.h(20)); radius: Ui.r(10)
                                color: Theme.cardSurface
                                border.width: 1; border.color: Theme.cardOutline
                                Column {
                                    id: lineInfo
                                    x: Ui.w(14); anchors.verticalCenter: parent.verticalCenter
                                    // What the line's controls leave; the marks under the name wrap.
                                    width: parent.width - x - lineControls.width - Ui.w(14) - Ui.w(12)
                                    spacing: Ui.h(4)
                                    Text { width: parent.width; text: serviceLine.modelData.name; textFormat: Text.PlainText; elide: Text.ElideRight; color: Theme.text; font: Theme.font("rowAction", Ui.sx) }
                                    KitText {
                                        objectName: "lineOwner-" + serviceLine.line.id
                                        visible: (serviceLine.line.owner || "").length > 0
                                        width: parent.width
                                        text: serviceLine.line.owner || ""
                                        elide: Text.ElideRight
                                        color: Theme.mutedText
                                        textStyle: "chip"
                                    }
                                    Flow {
                                        objectName: "ticketServiceMarks-" + serviceLine.line.id
                                        width: parent.width
                                        spacing: Ui.w(6)
                                        KitText {
                                            objectName: "ticketServiceProgress-" + serviceLine.line.id
                                            height: Ui.h(20)
                                            verticalAlignment: Text.AlignVCenter
                                            text: panel.vm.lineProgress[String(serviceLine.line.id)] || serviceLine.line.statusLabel
                                            color: Theme.mutedText
                                            textStyle: "chip"
                                        }
                                        Rectangle {
                                            objectName: "ticketResourceBadge-" + serviceLine.line.id
                                            visible: (serviceLine.line.resource || "").length > 0
                                            width: resourceRow.implicitWidth + Ui.w(12); height: Ui.h(20); radius: height / 2
                                            color: Theme.raisedFill
                                            Row {
                                                id: resourceRow
                                                anchors.centerIn: parent
                                                spacing: Ui.w(2)
                                                Text { text: serviceLine.line.resource || ""; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("chip", Ui.sx) }
                                                AppIcon { visible: serviceLine.line.resourceTappable === true; anchors.verticalCenter: parent.verticalCenter; name: "chevron-down"; color: Theme.mutedText; size: Ui.r(12) }
                                            }
                                            MouseArea { anchors.fill: parent; enabled: serviceLine.line.resourceTappable === true && !panel.vm.busy; onClicked: panel.vm.pickResource(serviceLine.line.id) }
                                        }
                                        Rectangle {
                                            objectName: "lineAddOns-" + serviceLine.line.id
                                            visible: serviceLine.line.addOns === true
                                            width: addOnRow.implicitWidth + Ui.w(12); height: Ui.h(20); radius: height / 2
                                            color: Theme.clear
                                            border.width: 1; border.color: Theme.accent
                                            opacity: serviceLine.line.addOnsEnabled === true ? 1 : 0.5
                                            // The plus is a glyph of the label: an icon this small drew its bar half-lit.
                                            KitText {
                                                id: addOnRow
                                                objectName: "lineAddOnsText-" + serviceLine.line.id
                                                anchors.centerIn: parent
                                                text: "+ " + panel.texts.addOns
                                                color: Theme.accentText
                                                textStyle: "chip"
                                            }
                                            MouseArea { anchors.fill: parent; enabled: serviceLine.line.addOnsEnabled === true && !panel.vm.busy; onClicked: panel.vm.lineAddOns(serviceLine.line.id) }
                                        }
                                        Repeater {
                                            model: serviceLine.modelData.staff
                                            Rectangle {
                                                id: staffChip
                                                required property var modelData
                                                objectName: "ticketServiceStaff-" + serviceLine.line.id
                                                width: Math.min(staffName.implicitWidth + Ui.w(12), lineInfo.width); height: Ui.h(20); radius: height / 2
                                                color: Theme.softAccentFill
                                                KitText { id: staffName; anchors.centerIn: parent; width: Math.min(implicitWidth, parent.width - Ui.w(12)); elide: Text.ElideRight
                                                          text: staffChip.modelData.name; color: Theme.accentText; textStyle: "chip" }
                                                // Where staff may be changed the pill picks another; elsewhere it narrows the list.
                                                MouseArea {
                                                    anchors.fill: parent
                                                    enabled: !panel.vm.busy
                                                    onClicked: serviceLine.line.staffEditable ? panel.vm.reassignServiceStaff(serviceLine.line.id)
                                                                                               : panel.vm.staffTapped(staffChip.modelData.id, staffChip.modelData.name)
                                                }
                                            }
                                        }
                                    }
                                }
                                Row {
                                    id: lineControls
                                    anchors { right: parent.right; rightMargin: Ui.w(14); verticalCenter: parent.verticalCenter }
                                    spacing: Ui.w(8)
                                    Rectangle {
                                        visible: serviceLine.modelData.canStart || serviceLine.modelData.canComplete
                                        objectName: serviceLine.modelData.canStart ? "ticketStart_" + serviceLine.modelData.id : "ticketComplete_" + serviceLine.modelData.id
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: actionText.implicitWidth + Ui.w(20); height: Ui.h(30); radius: Ui.r(8)
                                        color: Theme.softAccentFill
                                        Text { id: actionText; anchors.centerIn: parent; text: serviceLine.modelData.canStart ? panel.texts.start : panel.texts.complete; color: Theme.accentText; font: Theme.font("captionStrong", Ui.sx) }
                                        MouseArea { anchors.fill: parent; enabled: !panel.vm.busy; onClicked: serviceLine.modelData.canStart ? panel.vm.startService(serviceLine.modelData.id) : panel.vm.completeService(serviceLine.modelData.id) }
                                    }
                                    Text {
                                        visible: !serviceLine.modelData.priceEditable
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: Math.min(implicitWidth, Ui.w(120))
                                        horizontalAlignment: Text.AlignRight
                                        elide: Text.ElideRight
                                        text: serviceLine.modelData.price
                                        textFormat: Text.PlainText
                                        color: Theme.text
                                        font: Theme.font("rowAction", Ui.sx)
                                    }
                                    EditablePrice {
                                        visible: serviceLine.modelData.priceEditable === true
                                        objectName: "ticketServicePrice-" + serviceLine.modelData.id
                                        iconKey: "ticketServiceEditPrice-" + serviceLine.modelData.id
                                        anchors.verticalCenter: parent.verticalCenter
                                        label: serviceLine.modelData.price
                                        font: Theme.font("rowAction", Ui.sx)
                                        onTapped: if (!panel.vm.busy) panel.vm.editLinePrice("service", serviceLine.modelData.id)
                                    }
                                    // The package or certificate that pays for the line, or the package that could.
                                    Rectangle {
                                        id: redeemChip
                                        readonly property var chip: serviceLine.line.redeemChip || ({})
                                        visible: !!chip.kind
                                        objectName: chip.kind === "voucher" ? "voucherRedeemedChip" : "ticketRedeemChip-" + serviceLine.line.id
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: chipRow.implicitWidth + Ui.w(16); height: Ui.h(26); radius: height / 2
                                        color: chip.active ? Theme.accent : Theme.cardSurface
                                        border.width: chip.active ? 0 : 1; border.color: Theme.controlOutline
                                        Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 180 } }
                                        Row {
                                            id: chipRow
                                            anchors.centerIn: parent
                                            spacing: Ui.w(4)
                                            AppIcon {
                                                anchors.verticalCenter: parent.verticalCenter
                                                name: redeemChip.chip.kind === "voucher" ? "ticket" : redeemChip.chip.active ? "check" : "tag"
                                                color: redeemChip.chip.active ? Theme.onPrimary : Theme.mutedText
                                                size: Ui.r(14)
                                            }
                                            Text {
                                                anchors.verticalCenter: parent.verticalCenter
                                                visible: !(redeemChip.chip.kind === "package" && redeemChip.chip.active)
                                                width: Math.min(implicitWidth, Ui.w(150))
                                                elide: Text.ElideRight
                                                text: redeemChip.chip.label || ""
                                                textFormat: Text.PlainText
                                                color: redeemChip.chip.active ? Theme.onPrimary : Theme.text
                                                font: Theme.font("chipStrong", Ui.sx)
                                            }
                                            AppIcon {
                                                anchors.verticalCenter: parent.verticalCenter
                                                visible: redeemChip.chip.kind === "voucher"
                                                name: "close"
                                                color: Theme.onPrimary
                                                size: Ui.r(12)
                                            }
                                        }
                                        ToolTip.visible: chipArea.containsMouse
                                        ToolTip.text: redeemChip.chip.kind === "voucher" ? (redeemChip.chip.removeTip || "") : (redeemChip.chip.label || "")
                                        MouseArea {
                                            id: chipArea
                                            anchors.fill: parent
                                            hoverEnabled: true
                                            enabled: !panel.vm.busy
                                            onClicked: {
                                                AppHaptics.selectionClick()
                                                panel.vm.toggleRedeem(serviceLine.line.id, redeemChip.chip.active ? 0 : redeemChip.chip.packageId)
                                            }
                                        }
                                    }
                                    LineOverflowMenu {
                                        visible: serviceLine.modelData.canRemove === true
                                        enabled: !panel.vm.busy
                                        objectName: "ticketServiceMenu-" + serviceLine.modelData.id
                                        anchors.verticalCenter: parent.verticalCenter
                                        removeLabel: panel.texts.remove
                                        offersRedeem: serviceLine.modelData.canRedeemVoucher === true
                                        redeemLabel: panel.texts.redeemVoucher
                                        onRemoveChosen: panel.vm.removeService(serviceLine.modelData.id)
                                        onRedeemChosen: panel.vm.redeemVoucher(serviceLine.modelData.id)
                                    }
                                }
                            }
                        }
                    }
                }

                // Products, gift cards, packages and certificates sold on the ticket.
                Repeater {
                    model: panel.vm.lineSections
                    Rectangle {
                        id: lineSection
                        required property var modelData
                        readonly property bool framed: lineSection.modelData.kind !== "product"
                        objectName: "ticketSection_" + lineSection.modelData.kind
                        width: sections.width
                        height: sectionColumn.implicitHeight + (framed ? Ui.h(24) : 0)
                        radius: Ui.r(12)
                        color: framed ? Theme.cardSurface : Theme.clear
                        border.width: framed ? 1 : 0; border.color: Theme.cardOutline
                        Column {
                            id: sectionColumn
                            x: lineSection.framed ? Ui.w(14) : 0; y: lineSection.framed ? Ui.h(12) : 0
                            width: parent.width - 2 * x
                            spacing: Ui.h(8)
                            Text { text: lineSection.modelData.title; color: Theme.mutedText; font: Theme.font("captionStrong", Ui.sx) }
                            Repeater {
                                model: lineSection.modelData.rows
                                Item {
                                    id: lineRow
                                    required property var modelData
                                    objectName: lineRow.modelData.key || ("ticketLine_" + lineSection.modelData.kind + "_" + lineRow.modelData.id)
                                    width: sectionColumn.width
                                    height: Math.max(Ui.h(32), rowTexts.implicitHeight)
                                    Column {
                                        id: rowTexts
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: parent.width - rowEnd.width - Ui.w(12)
                                        spacing: Ui.h(2)
                                        Text { width: parent.width; text: lineRow.modelData.name; textFormat: Text.PlainText; elide: Text.ElideRight; color: Theme.text; font: Theme.font("labelStrong", Ui.sx) }
                                        Text {
                                            objectName: "ticketProductSeller-" + lineRow.modelData.id
                                            visible: text.length > 0
                                            width: Math.min(parent.width, implicitWidth)
                                            text: lineRow.modelData.seller || ""
                                            textFormat: Text.PlainText; elide: Text.ElideRight
                                            color: lineRow.modelData.sellerEditable ? Theme.accentText : Theme.mutedText
                                            font: Theme.font(lineRow.modelData.sellerEditable === true ? "chipLink" : "chip", Ui.sx)
                                            MouseArea {
                                                anchors.fill: parent
                                                enabled: lineRow.modelData.sellerEditable === true && !panel.vm.busy
                                                onClicked: panel.vm.reassignProductSeller(lineRow.modelData.id)
                                            }
                                        }
                                        Repeater {
                                            model: lineRow.modelData.details || []
                                            Text { required property string modelData; visible: modelData.length > 0; width: rowTexts.width; text: modelData; textFormat: Text.PlainText; elide: Text.ElideRight; color: Theme.mutedText; font: Theme.font("chip", Ui.sx) }
                                        }
                                    }
                                    Row {
                                        id: rowEnd
                                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                                        spacing: Ui.w(8)
                                        Rectangle {
                                            readonly property var chip: lineRow.modelData.chip
                                            visible: !!chip
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: chipText.implicitWidth + Ui.w(14); height: Ui.h(20); radius: height / 2
                                            color: !chip ? Theme.clear : Theme.dark ? chip.fillColorDark : chip.fillColor
                                            Text { id: chipText; anchors.centerIn: parent; text: parent.chip ? parent.chip.text : ""; textFormat: Text.PlainText; color: !parent.chip ? Theme.text : Theme.dark ? parent.chip.textColorDark : parent.chip.textColor; font: Theme.font("badgeStrong", Ui.sx) }
                                        }
                                        Text { visible: lineRow.modelData.priceEditable !== true; anchors.verticalCenter: parent.verticalCenter; text: lineRow.modelData.price; color: Theme.text; font: Theme.font("bodyMedium", Ui.sx) }
                                        EditablePrice {
                                            visible: lineRow.modelData.priceEditable === true
                                            objectName: "ticketProductPrice-" + lineRow.modelData.id
                                            iconKey: "ticketProductEditPrice-" + lineRow.modelData.id
                                            anchors.verticalCenter: parent.verticalCenter
                                            label: lineRow.modelData.price
                                            font: Theme.font("bodyMedium", Ui.sx)
                                            onTapped: if (!panel.vm.busy) panel.vm.editLinePrice("product", lineRow.modelData.id)
                                        }
                                        LineOverflowMenu {
                                            visible: lineRow.modelData.editable === true
                                            enabled: !panel.vm.busy
                                            objectName: "ticketRemove_" + lineSection.modelData.kind + "_" + lineRow.modelData.id
                                            anchors.verticalCenter: parent.verticalCenter
                                            removeLabel: panel.texts.remove
                                            onRemoveChosen: panel.vm.removeLine(lineSection.modelData.kind, lineRow.modelData.id)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                // E-gift deductions and their returns, with what the desk may do about each.
                Rectangle {
                    id: egiftSection
                    objectName: "ticketEgiftSection"
                    visible: (panel.egift.rows || []).length > 0
                    width: parent.width
                    height: visible ? egiftColumn.implicitHeight + Ui.h(24) : 0
                    radius: Ui.r(12)
                    color: Theme.cardSurface
                    border.width: 1; border.color: Theme.cardOutline
                    Column {
                        id: egiftColumn
                        x: Ui.w(14); y: Ui.h(12)
                        width: parent.width - Ui.w(28)
                        spacing: Ui.h(10)
                        Text { text: panel.egift.title || ""; color: Theme.mutedText; font: Theme.font("captionStrong", Ui.sx) }
                        Repeater {
                            model: panel.egift.rows || []
                            Column {
                                id: deduction
                                required property var modelData
                                objectName: "ticketEgift-" + deduction.modelData.deductionId
                                width: egiftColumn.width
                                spacing: Ui.h(4)
                                Item {
                                    width: parent.width; height: Ui.h(22)
                                    Row {
                                        spacing: Ui.w(6)
                                        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "tag"; color: Theme.accent; size: Ui.r(16) }
                                        Text { anchors.verticalCenter: parent.verticalCenter; text: deduction.modelData.label; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("labelStrong", Ui.sx) }
                                    }
                                    Text { anchors.right: parent.right; text: deduction.modelData.amount; color: Theme.text; font: Theme.font("labelStrong", Ui.sx) }
                                }
                                Text { width: parent.width; wrapMode: Text.Wrap; text: deduction.modelData.state; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                                Text { visible: text.length > 0; width: parent.width; text: deduction.modelData.balance; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                                Flow {
                                    visible: deduction.modelData.actions.length > 0
                                    width: parent.width
                                    spacing: Ui.w(8)
                                    Repeater {
                                        model: deduction.modelData.actions
                                        Rectangle {
                                            id: deductionAction
                                            required property var modelData
                                            objectName: "ticketEgiftAction-" + deductionAction.modelData.key + "-" + deductionAction.modelData.deductionId
                                            width: egiftActionText.implicitWidth + Ui.w(24); height: Ui.h(34); radius: Ui.r(8)
                                            color: deductionAction.modelData.primary ? Theme.accent : Theme.clear
                                            border.width: deductionAction.modelData.primary ? 0 : 1; border.color: Theme.accent
                                            opacity: panel.vm.egiftBusy ? 0.5 : 1
                                            Text { id: egiftActionText; anchors.centerIn: parent; text: parent.modelData.label; color: parent.modelData.primary ? Theme.onPrimary : Theme.accentText; font: Theme.font("captionStrong", Ui.sx) }
                                            MouseArea { anchors.fill: parent; enabled: !panel.vm.egiftBusy; onClicked: panel.vm.egiftAction(parent.modelData.key, parent.modelData.deductionId, parent.modelData.returnId) }
                                        }
                                    }
                                }
                                Repeater {
                                    model: deduction.modelData.returns
                                    Column {
                                        id: giveBack
                                        required property var modelData
                                        objectName: "ticketEgiftReturn-" + giveBack.modelData.id
                                        x: Ui.w(16)
                                        width: deduction.width - Ui.w(16)
                                        spacing: Ui.h(3)
                                        Text { text: giveBack.modelData.line; color: Theme.text; font: Theme.font("caption", Ui.sx) }
                                        Text {
                                            width: parent.width; wrapMode: Text.Wrap
                                            text: giveBack.modelData.state
                                            color: giveBack.modelData.tone === "failed" ? Theme.error : giveBack.modelData.tone === "pending" ? Theme.warning : Theme.success
                                            font: Theme.font("caption", Ui.sx)
                                        }
                                        Repeater {
                                            model: giveBack.modelData.notes
                                            Text { required property string modelData; width: giveBack.width; wrapMode: Text.Wrap; text: modelData; color: Theme.mutedText; font: Theme.font("chip", Ui.sx) }
                                        }
                                        Flow {
                                            visible: giveBack.modelData.actions.length > 0
                                            width: parent.width
                                            spacing: Ui.w(8)
                                            Repeater {
                                                model: giveBack.modelData.actions
                                                Rectangle {
                                                    id: returnAction
                                                    required property var modelData
                                                    objectName: "ticketEgiftAction-" + returnAction.modelData.key + "-" + returnAction.modelData.deductionId + "-" + returnAction.modelData.returnId
                                                    width: returnActionText.implicitWidth + Ui.w(24); height: Ui.h(34); radius: Ui.r(8)
                                                    color: returnAction.modelData.primary ? Theme.accent : Theme.clear
                                                    border.width: returnAction.modelData.primary ? 0 : 1; border.color: Theme.accent
                                                    opacity: panel.vm.egiftBusy ? 0.5 : 1
                                                    Text { id: returnActionText; anchors.centerIn: parent; text: parent.modelData.label; color: parent.modelData.primary ? Theme.onPrimary : Theme.accentText; font: Theme.font("captionStrong", Ui.sx) }
                                                    MouseArea { anchors.fill: parent; enabled: !panel.vm.egiftBusy; onClicked: panel.vm.egiftAction(parent.modelData.key, parent.modelData.deductionId, parent.modelData.returnId) }
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                // Money.
                Rectangle {
                    visible: !panel.vm.isOpen
                    width: parent.width
                    height: summaryColumn.implicitHeight + Ui.h(24)
                    radius: Ui.r(12)
                    color: Theme.cardSurface
                    border.width: 1; border.color: Theme.cardOutline
                    Column {
                        id: summaryColumn
                        x: Ui.w(14); y: Ui.h(12)
                        width: parent.width - Ui.w(28)
                        spacing: Ui.h(6)
                        Repeater {
                            model: panel.vm.summary
                            Item {
                                id: summaryRow
                                required property var modelData
                                width: summaryColumn.width; height: Ui.h(22)
                                Text { text: summaryRow.modelData.label; textFormat: Text.PlainText; color: summaryRow.modelData.strong ? Theme.text : Theme.mutedText; font: Theme.font(summaryRow.modelData.strong ? "toastTitle" : "bodyMedium", Ui.sx) }
                                Text { anchors.right: parent.right; text: summaryRow.modelData.value; color: Theme.text; font: Theme.font(summaryRow.modelData.strong ? "toastTitle" : "bodyMedium", Ui.sx) }
                            }
                        }
                    }
                }
                TicketReversalBadges { marks: panel.vm.marks }
                Text {
                    objectName: "ticketGateNote"
                    visible: panel.vm.gateNote.length > 0
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: panel.vm.gateNote
                    color: Theme.warning
                    font: Theme.font("caption", Ui.sx)
                }

                // Notes.
                Column {
                    objectName: "ticketNotesEditor"
                    visible: panel.vm.showNotes
                    width: parent.width
                    spacing: Ui.h(6)
                    Text { text: panel.texts.notes; color: Theme.mutedText; font: Theme.font("captionStrong", Ui.sx) }
                    Rectangle {
                        width: parent.width; height: Ui.h(70); radius: Ui.r(10)
                        color: Theme.inputFill
                        border.width: 1; border.color: Theme.controlOutline
                        TextEdit {
                            id: notesInput
                            objectName: "ticketNotesInput"
                            anchors { fill: parent; margins: Ui.w(10) }
                            text: panel.vm.notes
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            color: Theme.text
                            font: Theme.font("bodyMedium", Ui.sx)
                            Text { anchors.fill: parent; visible: notesInput.text.length === 0; text: panel.texts.notesPlaceholder; color: Theme.hintText; font: notesInput.font }
                        }
                    }
                    Rectangle {
                        objectName: "ticketNotesSave"
                        visible: notesInput.text !== panel.vm.notes
                        width: saveText.implicitWidth + Ui.w(24); height: Ui.h(32); radius: Ui.r(8)
                        color: Theme.accent
                        Text { id: saveText; anchors.centerIn: parent; text: panel.texts.saveNotes; color: Theme.onPrimary; font: Theme.font("captionStrong", Ui.sx) }
                        MouseArea { anchors.fill: parent; onClicked: panel.vm.saveNotes(notesInput.text) }
                    }
                }

                // History: the ticket's audit rows, collapsed until tapped.
                Column {
                    id: history
                    objectName: "ticketHistory"
                    property bool expanded: false
                    visible: panel.vm.auditState === "ready" && panel.vm.audit.length > 0
                    width: parent.width
                    spacing: Ui.h(8)
                    Item {
                        objectName: "ticketHistoryHeader"
                        width: parent.width; height: Ui.h(28)
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: Ui.w(8)
                            Text { text: panel.texts.history; color: Theme.mutedText; font: Theme.font("captionStrong", Ui.sx) }
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.max(height, countText.implicitWidth + Ui.w(10)); height: Ui.h(18); radius: height / 2
                                color: Theme.raisedFill
                                Text { id: countText; anchors.centerIn: parent; text: panel.vm.audit.length; color: Theme.mutedText; font: Theme.font("badgeStrong", Ui.sx) }
                            }
                        }
                        AppIcon {
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            name: "chevron-down"
                            color: Theme.mutedText
                            size: Ui.r(18)
                            rotation: history.expanded ? 180 : 0
                            Behavior on rotation { enabled: Theme.animateChanges; NumberAnimation { duration: 180 } }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: { AppHaptics.selectionClick(); history.expanded = !history.expanded }
                        }
                    }
                    Column {
                        objectName: "ticketHistoryRows"
                        visible: history.expanded
                        width: parent.width
                        spacing: Ui.h(6)
                        Repeater {
                            model: panel.vm.audit
                            Row {
                                id: historyRow
                                required property var modelData
                                width: history.width
                                Text {
                                    text: "● "
                                    color: historyRow.modelData.tone === "error" ? Theme.error : historyRow.modelData.tone === "accent" ? Theme.accent : Theme.mutedText
                                    font: Theme.font("caption", Ui.sx)
                                }
                                Text {
                                    objectName: "ticketHistoryRow-" + historyRow.modelData.id
                                    width: history.width - Ui.w(14)
                                    wrapMode: Text.Wrap
                                    textFormat: Text.PlainText
                                    text: historyRow.modelData.text
                                    color: Theme.text
                                    font: Theme.font("caption", Ui.sx)
                                }
                            }
                        }
                    }
                }
            }
        }

        PendingRefundNote {
            id: pendingNote
            anchors.bottom: holdBand.top
            marks: panel.vm.marks
        }

        // In place of Refund and Void while a card refund of the sale may be running on some device,
        // or while the main register cannot say whether one is.
        Rectangle {
            id: holdBand
            objectName: "ticketHoldNoteBand"
            anchors.bottom: footer.top
            width: parent.width
            visible: panel.vm.showHoldNote && holdNote.showing
            height: visible ? holdNote.height + Ui.h(16) : 0
            color: Theme.cardSurface
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
            CardReversalHoldNote {
                id: holdNote
                x: Ui.w(20); y: Ui.h(8)
                width: holdBand.width - Ui.w(40)
                vm: panel.vm.holdNote
            }
        }

        Rectangle {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width; height: Math.max(Ui.h(68), footerActions.implicitHeight + Ui.h(26))
            color: Theme.cardSurface
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
            // The actions keep to the panel: what does not fit goes on a second row.
            Flow {
                id: footerActions
                objectName: "ticketActions"
                anchors { left: parent.left; right: parent.right; leftMargin: Ui.w(20); rightMargin: Ui.w(20); verticalCenter: parent.verticalCenter }
                layoutDirection: Qt.RightToLeft
                spacing: Ui.w(10)
                Repeater {
                    // Laid from the right: the last action (the way to pay) keeps the right edge.
                    model: [...panel.vm.actions].reverse()
                    Rectangle {
                        id: actionButton
                        required property var modelData
                        objectName: "ticketAction_" + actionButton.modelData.key
                        width: actionLabel.implicitWidth + Ui.w(28); height: Ui.h(42); radius: Ui.r(10)
                        color: actionButton.modelData.primary ? Theme.accent : (actionButton.modelData.key === "void" ? Theme.noticeErrorFill : Theme.raisedFill)
                        opacity: actionButton.modelData.enabled ? 1 : 0.5
                        Text {
                            id: actionLabel
                            anchors.centerIn: parent
                            text: actionButton.modelData.label
                            color: actionButton.modelData.primary ? Theme.onPrimary : (actionButton.modelData.key === "void" ? Theme.error : Theme.text)
                            font: Theme.font("labelStrong", Ui.sx)
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: actionButton.modelData.enabled
                            onClicked: panel.vm.act(actionButton.modelData.key)
                        }
                        // Where a guided tour points: adding a service, and the way to pay.
                        TourAnchor {
                            anchors.fill: parent
                            anchorKey: actionButton.modelData.key === "addService" ? "tickets.add_service"
                                       : actionButton.modelData.key === "checkout" ? "tickets.checkout_button" : ""
                            tap: function() { if (actionButton.modelData.enabled) panel.vm.act(actionButton.modelData.key) }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: noticeBar
        objectName: "ticketDetailNotice"
        property string kind: "info"
        property alias text: noticeText.text
        visible: noticeTimer.running
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: Ui.h(80) }
        width: Math.min(parent.width - Ui.w(40), noticeText.implicitWidth + Ui.w(32)); height: noticeText.implicitHeight + Ui.h(20); radius: Ui.r(10)
        color: kind === "error" ? Theme.toastError : Theme.toastSuccess
        Text { id: noticeText; anchors.centerIn: parent; width: parent.width - Ui.w(32); wrapMode: Text.Wrap; color: Theme.onPrimary; font: Theme.font("bodyMedium", Ui.sx) }
        Timer { id: noticeTimer; interval: 4000 }
    }
}

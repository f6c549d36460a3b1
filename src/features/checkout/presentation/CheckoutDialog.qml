pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// The checkout dialog: the header, the items and tip on the left, the totals and tenders on the
// right, and the prompts above both. Everything it shows comes from its view-model.
Rectangle {
    id: dialog
    objectName: "checkoutDialog"
    required property CheckoutDialogViewModel vm
    readonly property CheckoutSheetsViewModel sheets: vm.sheets
    // An open e-gift deduction holds the tenders until it is finished or released.
    readonly property bool egiftOpen: vm.egiftBanner !== null && vm.egiftBanner.shown
    readonly property bool payBlocked: vm.tenderBlocked || egiftOpen
    // The header's and the items' words and switches (maps; their keys are read as they are).
    readonly property var lineEditControls: vm.lineEditControls
    readonly property var itemsHeader: vm.itemsHeader
    color: Theme.pageBackground
    MouseArea { anchors.fill: parent }

    // Header
    Rectangle {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: Ui.h(72)
        color: Theme.panelBackground
        Rectangle {
            id: avatar
            anchors { left: parent.left; leftMargin: Ui.w(24); verticalCenter: parent.verticalCenter }
            width: Ui.r(44); height: width; radius: width / 2
            color: Theme.softAccentFill
            Text {
                anchors.centerIn: parent
                text: dialog.vm.initials
                textFormat: Text.PlainText
                color: Theme.accentText
                font: Theme.font("titleMedium", Ui.sx)
            }
        }
        Text {
            id: customerName
            objectName: "checkoutCustomerName"
            anchors { left: avatar.right; leftMargin: Ui.w(14); verticalCenter: parent.verticalCenter }
            text: dialog.vm.customerName
            textFormat: Text.PlainText
            color: Theme.primaryText
            font: Theme.font("appBarTitle", Ui.sx)
        }
        KitButton {
            objectName: dialog.lineEditControls.removeCustomer ? "checkoutRemoveCustomer" : "checkoutAddCustomer"
            anchors { left: customerName.right; leftMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
            visible: dialog.lineEditControls.removeCustomer === true || dialog.lineEditControls.attachCustomer === true
            enabled: dialog.lineEditControls.attaching !== true
            text: dialog.lineEditControls.removeCustomer ? Loc.tr3("Remove customer", "移除顧客", "移除顾客")
                                                            : Loc.tr3("Add customer", "新增顧客", "添加顾客")
            onClicked: dialog.lineEditControls.removeCustomer ? dialog.vm.confirmDetachCustomer() : dialog.vm.openAttachCustomer()
        }
        Text {
            anchors { centerIn: parent }
            text: Loc.tr3("Checkout", "結帳", "结账")
            color: Theme.secondaryText
            font: Theme.font("titleMedium", Ui.sx)
        }
        KitButton {
            objectName: "checkoutClose"
            anchors { right: parent.right; rightMargin: Ui.w(24); verticalCenter: parent.verticalCenter }
            text: Loc.tr3("Close", "關閉", "关闭")
            enabled: !dialog.vm.busy
            onClicked: dialog.vm.closeWithConfirm()
        }
        Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Theme.divider }
    }

    // Left column: items and tip
    Item {
        id: left
        anchors { left: parent.left; top: header.bottom; bottom: parent.bottom; right: divider.left }
        Flickable {
            anchors.fill: parent
            anchors.margins: Ui.w(20)
            contentHeight: leftColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: leftColumn
                width: parent.width
                spacing: Ui.h(10)
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Ui.w(8)
                    Text {
                        text: dialog.itemsHeader.title || ""
                        color: Theme.primaryText
                        font: Theme.font("titleMedium", Ui.sx)
                    }
                    Rectangle {
                        objectName: "checkoutItemCount"
                        implicitWidth: countText.implicitWidth + Ui.w(16)
                        implicitHeight: Ui.h(24)
                        radius: height / 2
                        color: Theme.softAccentFill
                        Text {
                            id: countText
                            anchors.centerIn: parent
                            text: dialog.itemsHeader.countText || ""
                            color: Theme.accentText
                            font: Theme.font("caption", Ui.sx)
                        }
                    }
                    Item { Layout.fillWidth: true }
                }
                Repeater {
                    objectName: "checkoutItems"
                    model: dialog.vm.itemSections
                    delegate: ColumnLayout {
                        id: itemSection
                        required property var modelData
                        objectName: "checkoutSection_" + itemSection.modelData.kind
                        Layout.fillWidth: true
                        spacing: Ui.h(8)
                        Text {
                            Layout.topMargin: Ui.h(4)
                            text: (itemSection.modelData.title || "").toUpperCase()
                            color: Theme.secondaryText
                            font: Theme.font("sectionHeading", Ui.sx)
                        }
                        Repeater {
                            model: itemSection.modelData.rows
                            delegate: CheckoutItemRow {
                                required property var modelData
                                Layout.fillWidth: true
                                vm: dialog.vm
                                line: modelData
                            }
                        }
                    }
                }
                Text {
                    objectName: "checkoutPackageCreditNote"
                    visible: (dialog.itemsHeader.note || "").length > 0
                    Layout.fillWidth: true
                    text: dialog.itemsHeader.note || ""
                    wrapMode: Text.Wrap
                    color: Theme.mutedText
                    font: Theme.font("caption", Ui.sx)
                }
                KitButton {
                    objectName: "checkoutRedeemCertificate"
                    visible: dialog.lineEditControls.redeemCertificate === true
                    text: Loc.tr3("Redeem Gift Certificate", "核銷服務券", "核销服务券")
                    onClicked: dialog.vm.redeemCertificate()
                }
                KitButton {
                    objectName: "checkoutMemberBenefits"
                    visible: dialog.sheets.benefitsOffered
                    text: Loc.tr3("Apply Member Benefits", "套用會員優惠", "套用会员优惠")
                    onClicked: dialog.sheets.openBenefits()
                }
                RowLayout {
                    visible: dialog.vm.tipAllowed
                    Layout.fillWidth: true
                    Layout.topMargin: Ui.h(10)
                    Text {
                        Layout.fillWidth: true
                        text: Loc.tr3("TIP", "小費", "小费")
                        color: Theme.secondaryText
                        font: Theme.font("captionStrong", Ui.sx)
                    }
                    // Shares the tip among the staff of the sale.
                    Item {
                        id: tipSplit
                        objectName: "checkoutTipSplit"
                        visible: dialog.vm.tipSplitOffered
                        implicitWidth: splitLabel.implicitWidth + Ui.w(40)
                        implicitHeight: Math.max(Ui.h(48), splitLabel.implicitHeight)
                        readonly property color tone: dialog.vm.tipSplitActive ? Theme.accent : Theme.secondaryText
                        Row {
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            spacing: Ui.w(6)
                            AppIcon { name: "split"; color: tipSplit.tone; size: Ui.w(16); anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                id: splitLabel
                                text: Loc.tr3("Split", "分配小費", "分配小费")
                                color: tipSplit.tone
                                font: Theme.font("labelLarge", Ui.sx)
                            }
                        }
                        MouseArea { anchors.fill: parent; onClicked: dialog.vm.openTipSplit() }
                    }
                }
                RowLayout {
                    visible: dialog.vm.tipAllowed
                    Layout.fillWidth: true
                    spacing: Ui.w(10)
                    Repeater {
                        model: dialog.vm.tipOptions
                        delegate: Rectangle {
                            id: pill
                            required property var modelData
                            required property int index
                            objectName: "checkoutTip_" + pill.index
                            readonly property bool on: pill.modelData.enabled
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            implicitHeight: Ui.h(48)
                            radius: Ui.r(24)
                            color: pill.modelData.selected ? Theme.softAccentFill
                                 : on ? Theme.panelBackground
                                 : Theme.withAlpha(Theme.primaryText, 0.05)
                            border.color: pill.modelData.selected ? Theme.accent
                                        : on ? Theme.controlOutline
                                        : Theme.withAlpha(Theme.primaryText, 0.12)
                            opacity: dialog.vm.busy ? 0.4 : 1
                            Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
                            Behavior on border.color { enabled: Theme.animateChanges; ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
                            Accessible.role: Accessible.Button
                            Accessible.name: pill.modelData.label
                            Accessible.checkable: true
                            Accessible.checked: pill.modelData.selected
                            Text {
                                anchors.centerIn: parent
                                text: pill.modelData.label
                                color: pill.modelData.selected ? Theme.accent
                                     : pill.on ? Theme.primaryText
                                     : Theme.withAlpha(Theme.primaryText, 0.38)
                                font: Theme.font("labelLarge", Ui.sx)
                                Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: pill.modelData.enabled
                                onClicked: dialog.vm.chooseTip(pill.index - 1)
                            }
                        }
                    }
                }
                RowLayout {
                    objectName: "checkoutTipServicesOnly"
                    visible: dialog.vm.tipAllowed && !dialog.vm.tipBaseKnown
                    Layout.fillWidth: true
                    spacing: Ui.w(6)
                    AppIcon { name: "info"; color: Theme.secondaryText; size: Ui.w(16) }
                    Text {
                        Layout.fillWidth: true
                        text: Loc.tr3("Tip percentages apply to services only. Enter a custom amount to tip on this order.",
                                      "小費百分比只針對服務項目。此單如需給小費，請改用自訂金額。",
                                      "小费百分比只针对服务项目。此单如需给小费，请改用自定义金额。")
                        wrapMode: Text.Wrap
                        color: Theme.secondaryText
                        font: Theme.font("bodyCompact", Ui.sx)
                    }
                }
            }
        }
    }
    Rectangle {
        id: divider
        anchors { top: header.bottom; bottom: parent.bottom; right: right.left }
        width: 1
        color: Theme.divider
    }

    // Right column: totals and tenders, scrolling when they do not fit
    Rectangle {
        id: right
        objectName: "checkoutRightPanel"
        anchors { right: parent.right; top: header.bottom; bottom: parent.bottom }
        width: Ui.w(450)
        color: Theme.panelBackground
        Flickable {
            objectName: "checkoutRightScroll"
            anchors.fill: parent
            anchors.margins: Ui.w(20)
            contentHeight: rightColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: rightColumn
                width: parent.width
                spacing: Ui.h(10)
                Rectangle {
                    objectName: "checkoutSummaryCard"
                    Layout.fillWidth: true
                    Layout.preferredHeight: summary.implicitHeight + Ui.h(28)
                    radius: Ui.r(14)
                    color: Theme.surface
                    border.color: Theme.border
                    ColumnLayout {
                        id: summary
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(14) }
                        spacing: Ui.h(6)
                        Text {
                            text: Loc.tr3("Payment Summary", "付款摘要", "付款摘要")
                            color: Theme.primaryText
                            font: Theme.font("titleLarge", Ui.sx)
                        }
                        ColumnLayout {
                            objectName: "checkoutMoneyUnavailable"
                            visible: dialog.vm.moneyState === 2
                            Layout.fillWidth: true
                            spacing: Ui.h(8)
                            AppIcon { Layout.alignment: Qt.AlignHCenter; name: "error"; color: Theme.error; size: Ui.w(28) }
                            Text {
                                objectName: "checkoutPending"
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                text: Loc.tr3("Couldn't get the price. Check the connection and try again.", "無法取得價格，請檢查連線後再試一次。", "无法取得价格，请检查连接后再试一次。")
                                wrapMode: Text.Wrap
                                color: Theme.error
                                font: Theme.font("bodyMedium", Ui.sx)
                            }
                            KitButton {
                                objectName: "checkoutRetryQuoteButton"
                                Layout.fillWidth: true
                                implicitHeight: Ui.h(48)
                                filled: true
                                enabled: !dialog.vm.quoteLoading
                                text: Loc.tr3("Retry", "重試", "重试")
                                onClicked: dialog.vm.retryQuote()
                            }
                        }
                        Repeater {
                            // Rows updated in place: a new figure re-reads its own row only.
                            model: dialog.vm.summaryModel
                            // Each row makes the one part its kind shows.
                            delegate: Item {
                                id: summaryRow
                                required property var model
                                readonly property var line: model.line
                                readonly property string kind: line.kind === "divider" ? "divider"
                                                             : line.kind === "due" || line.kind === "dueSkeleton" ? "due"
                                                             : line.kind === "still" ? "still"
                                                             : line.kind === "prices" || line.kind === "caption" ? "small"
                                                             : line.kind === "note" ? "note"
                                                             : line.kind === "decline" ? "decline"
                                                             : "amount"
                                // The decline row's key names its button.
                                objectName: line.kind === "decline" ? "" : line.objectName || ("checkoutTotal_" + line.key)
                                Layout.fillWidth: true
                                implicitHeight: childrenRect.height
                                Repeater { model: summaryRow.kind === "divider" ? 1 : 0; delegate: DividerLine { width: summaryRow.width } }
                                Repeater { model: summaryRow.kind === "due" ? 1 : 0; delegate: DueLine { width: summaryRow.width; line: summaryRow.line } }
                                Repeater { model: summaryRow.kind === "still" ? 1 : 0; delegate: StillLine { width: summaryRow.width; line: summaryRow.line } }
                                Repeater { model: summaryRow.kind === "small" ? 1 : 0; delegate: SmallLine { width: summaryRow.width; line: summaryRow.line } }
                                Repeater { model: summaryRow.kind === "note" ? 1 : 0; delegate: NoteLine { width: summaryRow.width; line: summaryRow.line } }
                                Repeater { model: summaryRow.kind === "decline" ? 1 : 0; delegate: DeclineLine { width: summaryRow.width; line: summaryRow.line } }
                                Repeater { model: summaryRow.kind === "amount" ? 1 : 0; delegate: AmountLine { width: summaryRow.width; line: summaryRow.line } }
                            }
                        }
                        Rectangle {
                            objectName: "checkoutQuoteStale"
                            visible: dialog.vm.quoteStale && dialog.vm.moneyState !== 2
                            Layout.fillWidth: true
                            Layout.preferredHeight: Math.max(Ui.h(48), staleText.implicitHeight)
                            color: Theme.clear
                            RowLayout {
                                anchors.fill: parent
                                spacing: Ui.w(6)
                                AppIcon { name: "undo"; color: Theme.error; size: Ui.w(16) }
                                Text {
                                    id: staleText
                                    Layout.fillWidth: true
                                    text: Loc.tr3("Amount not refreshed — tap to retry", "金額未更新——點此重試", "金额未更新——点此重试")
                                    wrapMode: Text.Wrap
                                    color: Theme.error
                                    font: Theme.font("bodyCompact", Ui.sx)
                                }
                            }
                            MouseArea { anchors.fill: parent; enabled: !dialog.vm.quoteLoading; onClicked: dialog.vm.retryQuote() }
                        }
                    }
                }
                GridLayout {
                    objectName: "checkoutFunctionKeys"
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: Ui.w(8)
                    rowSpacing: Ui.h(8)
                    readonly property var keys: dialog.vm.functionKeys
                    FunctionKey {
                        objectName: "checkoutSplit"
                        icon: "split"
                        label: Loc.tr3("Split Bill", "分開付款", "分开付款")
                        enabled: parent.keys.split === true
                        onTapped: dialog.vm.payByMethod("split")
                    }
                    FunctionKey {
                        objectName: "checkoutDiscount"
                        icon: "tag"
                        label: dialog.vm.discountApplied ? Loc.tr3("Remove discount", "移除折扣", "移除折扣")
                                                         : Loc.tr3("Discount", "折扣", "折扣")
                        toggled: dialog.vm.discountApplied
                        enabled: parent.keys.discount === true
                        onTapped: dialog.vm.discountApplied ? dialog.vm.removeDiscount() : dialog.vm.openDiscount()
                    }
                    FunctionKey {
                        objectName: "checkoutNote"
                        icon: "note"
                        label: Loc.tr3("Add Note", "新增備註", "新增备注")
                        toggled: parent.keys.noteActive === true
                        enabled: parent.keys.note === true
                        onTapped: dialog.sheets.openNote()
                    }
                    FunctionKey {
                        objectName: "functionKeyTaxExempt"
                        icon: "ticket"
                        label: Loc.tr3("Tax Exempt", "免稅", "免税")
                        toggled: parent.keys.taxExemptActive === true
                        enabled: parent.keys.taxExempt === true
                        reason: parent.keys.taxExemptReason || ""
                        onTapped: dialog.vm.toggleTaxExempt()
                    }
                }
                Rectangle {
                    objectName: "checkoutNotePreview"
                    visible: dialog.sheets !== null && dialog.sheets.notePreview.length > 0
                    Layout.fillWidth: true
                    Layout.preferredHeight: noteColumn.implicitHeight + Ui.h(20)
                    radius: Ui.r(12)
                    color: Theme.surface
                    border.color: Theme.border
                    Column {
                        id: noteColumn
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(12) }
                        spacing: Ui.h(4)
                        Text {
                            text: Loc.tr3("Notes", "備註", "备注")
                            color: Theme.secondaryText
                            font: Theme.font("captionStrong", Ui.sx)
                        }
                        Text {
                            objectName: "checkoutNotePreviewText"
                            width: parent.width
                            text: dialog.sheets ? dialog.sheets.notePreview : ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            color: Theme.primaryText
                            font: Theme.font("bodyCompact", Ui.sx)
                        }
                    }
                    MouseArea { anchors.fill: parent; enabled: dialog.sheets !== null && dialog.sheets.noteOffered; onClicked: dialog.sheets.openNote() }
                }
                Repeater {
                    model: dialog.vm.banners
                    delegate: Item {
                        id: bannerRow
                        required property var modelData
                        Layout.fillWidth: true
                        implicitHeight: childrenRect.height
                        Repeater {
                            model: bannerRow.modelData.kind === "deposit" ? 1 : 0
                            delegate: DepositBanner { width: bannerRow.width; banner: bannerRow.modelData }
                        }
                        Repeater {
                            model: bannerRow.modelData.kind === "deposit" ? 0 : 1
                            delegate: IssueBanner { width: bannerRow.width; banner: bannerRow.modelData }
                        }
                    }
                }
                CheckoutEgiftBanner { Layout.fillWidth: true; vm: dialog.vm.egiftBanner }
                Text {
                    objectName: dialog.vm.tenderPendingText.length > 0 ? "checkoutPendingTenderNotice" : "checkoutPayHeading"
                    visible: !dialog.vm.zeroDue || dialog.vm.tenderPendingText.length > 0
                    Layout.fillWidth: true
                    Layout.topMargin: Ui.h(4)
                    text: dialog.vm.zeroDue ? dialog.vm.tenderPendingText : dialog.vm.payHeading
                    wrapMode: Text.Wrap
                    color: dialog.vm.tenderPendingText.length > 0 ? Theme.mutedText : Theme.primaryText
                    font: Theme.font("captionStrong", Ui.sx)
                }
                // The payment methods: where a guided tour shows how to take payment.
                TourAnchor {
                    anchorKey: "checkout.payment_method"
                    Layout.fillWidth: true
                    implicitHeight: grid.implicitHeight
                    visible: !dialog.vm.zeroDue
                    GridLayout {
                        id: grid
                        width: parent.width
                        objectName: "checkoutMethodGrid"
                        columns: 2
                        columnSpacing: Ui.w(10)
                        rowSpacing: Ui.h(10)
                        MethodTile { vm: dialog.vm; blocked: dialog.payBlocked; objectName: "checkoutPayCard"; label: Loc.tr3("Card", "信用卡", "信用卡"); method: "credit_card" }
                        MethodTile { vm: dialog.vm; blocked: dialog.payBlocked; objectName: "checkoutPayCash"; label: Loc.tr3("Cash", "現金", "现金"); method: "cash"; tourKey: "checkout.cash_button" }
                        MethodTile { vm: dialog.vm; blocked: dialog.payBlocked; objectName: "checkoutPayGift"; dimmed: dialog.vm.sellsPrepaidValue; label: Loc.tr3("Gift Card", "禮品卡", "礼品卡"); method: "gift_card" }
                        MethodTile {
                            vm: dialog.vm
                            blocked: dialog.payBlocked
                            objectName: "checkoutPayStoredValue"
                            visible: dialog.vm.storedValueOffered
                            dimmed: dialog.vm.sellsPrepaidValue
                            label: Loc.tr3("Stored Value", "儲值金額", "储值金额"); method: "package"
                        }
                        MethodTile {
                            vm: dialog.vm
                            blocked: dialog.payBlocked
                            objectName: "checkoutPayStoreCredit"
                            visible: dialog.vm.storeCreditOffered
                            dimmed: dialog.vm.sellsPrepaidValue
                            label: Loc.tr3("Store Credit", "店內信用", "店内信用"); method: "store_credit"
                        }
                        Repeater {
                            model: dialog.vm.customTenders
                            delegate: MethodTile {
                                required property string modelData
                                objectName: "checkoutPayCustom_" + modelData
                                vm: dialog.vm
                                blocked: dialog.payBlocked
                                label: modelData
                                custom: true
                                method: modelData
                            }
                        }
                    }
                }
                KitButton {
                    objectName: "checkoutCompleteZeroDue"
                    visible: dialog.vm.zeroDue
                    Layout.fillWidth: true
                    implicitHeight: Ui.h(48)
                    filled: true
                    enabled: !dialog.vm.tenderBlocked && !dialog.egiftOpen
                    text: dialog.vm.completeZeroDueText
                    onClicked: dialog.vm.completeZeroDue()
                }
            }
        }
    }

    // The sheets are made while they are open (Repeaters of one: Qt 6.4's Loader refuses a bound
    // component).
    Repeater {
        model: dialog.sheets.noteOpen ? 1 : 0
        delegate: CheckoutNoteSheet { anchors.fill: parent; vm: dialog.sheets }
    }
    Repeater {
        model: dialog.sheets.benefitsOpen ? 1 : 0
        delegate: CheckoutBenefitsSheet { anchors.fill: parent; vm: dialog.sheets }
    }
    CheckoutPrompts {
        anchors.fill: parent
        vm: dialog.vm
    }

    component AmountLine: RowLayout {
        id: amountRow
        required property var line
        spacing: Ui.w(6)
        Text {
            Layout.fillWidth: !amountRow.line.lock && !amountRow.line.taxExempt
            text: amountRow.line.label
            elide: Text.ElideRight
            color: Theme.secondaryText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        AppIcon { visible: amountRow.line.lock === true; name: "lock"; color: Theme.mutedText; size: Ui.w(14) }
        Rectangle {
            objectName: "checkoutTaxExemptChip"
            visible: amountRow.line.taxExempt === true
            readonly property bool removable: amountRow.line.taxExemptRemovable === true
            implicitWidth: chipText.implicitWidth + Ui.w(16)
            implicitHeight: Ui.h(22)
            radius: height / 2
            color: Theme.softSuccessFill
            border.color: Theme.success
            Text {
                id: chipText
                anchors.centerIn: parent
                text: Loc.tr3("Tax Exempt", "免稅", "免税") + (parent.removable ? "  ×" : "")
                color: Theme.success
                font: Theme.font("caption", Ui.sx)
            }
            MouseArea { anchors.fill: parent; enabled: parent.removable; onClicked: dialog.vm.toggleTaxExempt() }
        }
        Item { Layout.fillWidth: amountRow.line.lock === true || amountRow.line.taxExempt === true }
        Skeleton { visible: amountRow.line.kind === "skeleton"; implicitWidth: Ui.w(60); implicitHeight: Ui.h(13) }
        Text {
            visible: amountRow.line.kind !== "skeleton"
            text: amountRow.line.value
            color: amountRow.line.credit ? Theme.success : Theme.primaryText
            font: Theme.font("labelLarge", Ui.sx)
        }
    }
    component DueLine: RowLayout {
        id: dueRow
        required property var line
        Text {
            Layout.fillWidth: true
            text: dueRow.line.label
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.primaryText
            font: Theme.font("titleMedium", Ui.sx)
        }
        Skeleton { visible: dueRow.line.kind === "dueSkeleton"; implicitWidth: Ui.w(70); implicitHeight: Ui.h(22) }
        Text {
            objectName: "checkoutDue"
            visible: dueRow.line.kind === "due"
            Layout.maximumWidth: Ui.w(220)
            horizontalAlignment: Text.AlignRight
            text: dueRow.line.value
            color: Theme.accentText
            font: Theme.font("displayMedium", Ui.sx)
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Theme.font("caption", Ui.sx).pixelSize
        }
    }
    component DividerLine: Rectangle { implicitHeight: 1; color: Theme.divider }
    component StillLine: Rectangle {
        id: stillRow
        required property var line
        implicitHeight: Ui.h(44)
        radius: Ui.r(10)
        color: Theme.softAccentFill
        Text {
            anchors { fill: parent; leftMargin: Ui.w(12); rightMargin: Ui.w(12) }
            verticalAlignment: Text.AlignVCenter
            text: stillRow.line.label
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Theme.font("caption", Ui.sx).pixelSize
            color: Theme.accentText
            font: Theme.font("titleLarge", Ui.sx)
        }
    }
    component SmallLine: Text {
        required property var line
        text: line.label
        wrapMode: Text.Wrap
        color: line.kind === "caption" ? Theme.success : Theme.secondaryText
        font: Theme.font(line.kind === "caption" ? "captionStrong" : "caption", Ui.sx)
    }
    // Deposits and earlier card charges that are told, not counted.
    component NoteLine: RowLayout {
        id: noteRow
        required property var line
        spacing: Ui.w(6)
        AppIcon { Layout.alignment: Qt.AlignTop; name: "info"; color: Theme.warning; size: Ui.w(16) }
        Text {
            Layout.fillWidth: true
            text: noteRow.line.label
            wrapMode: Text.Wrap
            color: Theme.secondaryText
            font: Theme.font("bodyCompact", Ui.sx)
        }
    }
    component DeclineLine: Item {
        id: declineRow
        required property var line
        implicitHeight: Ui.h(48)
        Item {
            objectName: declineRow.line.objectName
            anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
            width: Math.max(Ui.w(48), declineText.implicitWidth + Ui.w(24))
            enabled: declineRow.line.enabled === true
            Text {
                id: declineText
                anchors.centerIn: parent
                text: declineRow.line.label
                opacity: parent.enabled ? 1 : 0.4
                color: Theme.accentText
                font: Theme.font("labelLarge", Ui.sx)
            }
            MouseArea { anchors.fill: parent; enabled: parent.enabled; onClicked: dialog.vm.declineUnbooked() }
        }
    }
    // The online deposit not charged yet, or its refund still being checked, with a Refresh and
    // what the last refresh found.
    component DepositBanner: Rectangle {
        id: depositCard
        required property var banner
        objectName: banner.key
        implicitHeight: depositColumn.implicitHeight + Ui.h(24)
        radius: Ui.r(12)
        color: Theme.withAlpha(Theme.warning, Theme.dark ? 0.14 : 0.10)
        border.color: Theme.withAlpha(Theme.warning, 0.45)
        ColumnLayout {
            id: depositColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(12) }
            spacing: Ui.h(8)
            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(8)
                AppIcon { Layout.alignment: Qt.AlignTop; name: "clock"; color: Theme.warning; size: Ui.w(18) }
                Text {
                    Layout.fillWidth: true
                    text: depositCard.banner.text
                    wrapMode: Text.Wrap
                    color: Theme.primaryText
                    font: Theme.font("labelLarge", Ui.sx)
                }
            }
            RowLayout {
                objectName: "checkoutDepositRefreshFailed"
                visible: (depositCard.banner.failedText || "").length > 0
                Layout.fillWidth: true
                spacing: Ui.w(8)
                AppIcon { Layout.alignment: Qt.AlignTop; name: "error"; color: Theme.error; size: Ui.w(16) }
                Text {
                    Layout.fillWidth: true
                    text: depositCard.banner.failedText || ""
                    wrapMode: Text.Wrap
                    color: Theme.primaryText
                    font: Theme.font("labelLarge", Ui.sx)
                }
            }
            RowLayout {
                objectName: "checkoutDepositStillHeld"
                visible: (depositCard.banner.stillHeldText || "").length > 0
                Layout.fillWidth: true
                spacing: Ui.w(8)
                AppIcon { Layout.alignment: Qt.AlignTop; name: "clock"; color: Theme.warning; size: Ui.w(16) }
                Text {
                    Layout.fillWidth: true
                    text: depositCard.banner.stillHeldText || ""
                    wrapMode: Text.Wrap
                    color: Theme.primaryText
                    font: Theme.font("labelLarge", Ui.sx)
                }
            }
            Rectangle {
                id: refreshButton
                objectName: "checkoutDepositRefresh"
                readonly property bool refreshing: depositCard.banner.refreshing === true
                enabled: !refreshing
                implicitWidth: Math.max(Ui.w(48), refreshRow.implicitWidth + Ui.w(28))
                implicitHeight: Ui.h(48)
                radius: Ui.r(10)
                color: Theme.clear
                border.color: Theme.warning
                opacity: refreshing ? 0.6 : 1
                Row {
                    id: refreshRow
                    anchors.centerIn: parent
                    spacing: Ui.w(6)
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: refreshButton.refreshing ? "clock" : "undo"
                        color: Theme.primaryText
                        size: Ui.w(16)
                        RotationAnimation on rotation { running: refreshButton.refreshing && Theme.animateChanges; from: 0; to: 360; duration: 900; loops: Animation.Infinite }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: depositCard.banner.refreshLabel || ""
                        color: Theme.primaryText
                        font: Theme.font("labelLarge", Ui.sx)
                    }
                }
                MouseArea { anchors.fill: parent; enabled: parent.enabled; onClicked: dialog.vm.refreshDeposit() }
            }
        }
    }
    // A certificate problem, or an e-gift payment used elsewhere: nothing can be taken until it is solved.
    component IssueBanner: Rectangle {
        id: issueCard
        required property var banner
        objectName: banner.key
        implicitHeight: issueText.implicitHeight + Ui.h(24)
        radius: Ui.r(12)
        color: Theme.withAlpha(Theme.error, 0.08)
        border.color: Theme.withAlpha(Theme.error, 0.4)
        Text {
            id: issueText
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: Ui.w(12) }
            text: issueCard.banner.text
            wrapMode: Text.Wrap
            color: Theme.error
            font: Theme.font("labelLarge", Ui.sx)
        }
    }

    component MethodTile: Rectangle {
        id: tile
        required property CheckoutDialogViewModel vm
        // The tenders are held (an e-gift deduction open, or the checkout's own block).
        required property bool blocked
        property string label
        property string method
        property bool custom: false
        property bool dimmed: false
        // The key a guided tour points at this tile by; none for most.
        property string tourKey
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.preferredHeight: Ui.h(64)
        radius: Ui.r(14)
        color: Theme.cardSurface
        border.color: Theme.border
        opacity: tile.blocked || tile.dimmed ? 0.4 : 1
        Text {
            anchors.centerIn: parent
            width: parent.width - Ui.w(12)
            horizontalAlignment: Text.AlignHCenter
            text: tile.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.primaryText
            font: Theme.font("titleMedium", Ui.sx)
        }
        MouseArea {
            anchors.fill: parent
            enabled: !tile.blocked
            onClicked: tile.custom ? tile.vm.payByCustom(tile.method) : tile.vm.payByMethod(tile.method)
        }
        TourAnchor {
            anchors.fill: parent
            anchorKey: tile.tourKey
            tap: function() {
                if (!tile.blocked)
                    tile.custom ? tile.vm.payByCustom(tile.method) : tile.vm.payByMethod(tile.method)
            }
        }
    }
    component FunctionKey: Rectangle {
        id: key
        property string label
        property string icon
        property bool toggled: false
        // Why the key is off, told when it is pressed on.
        property string reason
        signal tapped()
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.preferredHeight: Ui.h(48)
        radius: Ui.r(12)
        color: toggled ? Theme.softAccentFill : Theme.cardSurface
        border.color: toggled ? Theme.accent : Theme.border
        border.width: toggled ? 1.5 : 1
        opacity: enabled ? 1 : 0.4
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.checkable: true
        Accessible.checked: toggled
        ToolTip.visible: reason.length > 0 && reasonArea.pressed
        ToolTip.text: reason
        Row {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - Ui.w(12))
            spacing: Ui.w(6)
            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: key.icon; color: key.toggled ? Theme.accentText : Theme.secondaryText; size: Ui.w(16) }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, key.width - Ui.w(40))
                text: key.label
                elide: Text.ElideRight
                color: key.toggled ? Theme.accentText : Theme.primaryText
                font: Theme.font("labelLarge", Ui.sx)
            }
        }
        MouseArea { anchors.fill: parent; enabled: key.enabled; onClicked: key.tapped() }
        // Pressed on while off, the key says why.
        MouseArea { id: reasonArea; anchors.fill: parent; enabled: !key.enabled && key.reason.length > 0 }
    }
}

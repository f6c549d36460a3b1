import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The checkout dialog: the header, the items and tip on the left, the totals and tenders on the
// right, and the prompts above both. Everything it shows comes from its view-model.
Rectangle {
    id: dialog
    objectName: "checkoutDialog"
    required property CheckoutDialogViewModel vm
    readonly property CheckoutSheetsViewModel sheets: vm.sheets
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
            objectName: dialog.vm.lineEditControls.removeCustomer ? "checkoutRemoveCustomer" : "checkoutAddCustomer"
            anchors { left: customerName.right; leftMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
            visible: dialog.vm.lineEditControls.removeCustomer === true || dialog.vm.lineEditControls.attachCustomer === true
            enabled: dialog.vm.lineEditControls.attaching !== true
            text: dialog.vm.lineEditControls.removeCustomer ? Loc.tr3("Remove customer", "移除顧客", "移除顾客")
                                                            : Loc.tr3("Add customer", "新增顧客", "添加顾客")
            onClicked: dialog.vm.lineEditControls.removeCustomer ? dialog.vm.confirmDetachCustomer() : dialog.vm.openAttachCustomer()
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
                Text {
                    text: Loc.tr3("ITEMS", "項目", "项目")
                    color: Theme.secondaryText
                    font: Theme.font("captionStrong", Ui.sx)
                }
                Repeater {
                    objectName: "checkoutItems"
                    model: dialog.vm.itemRows
                    delegate: Rectangle {
                        objectName: "checkoutItem_" + index
                        Layout.fillWidth: true
                        implicitHeight: Ui.h(60)
                        radius: Ui.r(12)
                        color: Theme.cardSurface
                        border.color: Theme.border
                        Column {
                            anchors { left: parent.left; leftMargin: Ui.w(14); verticalCenter: parent.verticalCenter; right: price.left }
                            Text {
                                width: parent.width
                                text: modelData.name + (modelData.count > 1 ? " ×" + modelData.count : "")
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.primaryText
                                font: Theme.font("bodyLarge", Ui.sx)
                            }
                            Text {
                                width: parent.width
                                visible: modelData.detail.length > 0
                                text: modelData.detail
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.secondaryText
                                font: Theme.font("bodyCompact", Ui.sx)
                            }
                        }
                        Text {
                            id: price
                            anchors { right: lineEdits.left; rightMargin: Ui.w(14); verticalCenter: parent.verticalCenter }
                            text: modelData.price
                            color: Theme.primaryText
                            font: Theme.font("bodyLarge", Ui.sx)
                        }
                        CheckoutLineEditButtons {
                            id: lineEdits
                            anchors { right: parent.right; rightMargin: Ui.w(10); verticalCenter: parent.verticalCenter }
                            vm: dialog.vm
                            line: modelData
                            rowIndex: index
                        }
                    }
                }
                KitButton {
                    objectName: "checkoutRedeemCertificate"
                    visible: dialog.vm.lineEditControls.redeemCertificate === true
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
                        objectName: "checkoutTipSplit"
                        visible: dialog.vm.tipSplitOffered
                        implicitWidth: splitLabel.implicitWidth + Ui.w(40)
                        implicitHeight: Math.max(Ui.h(48), splitLabel.implicitHeight)
                        readonly property color tone: dialog.vm.tipSplitActive ? Theme.accent : Theme.secondaryText
                        Row {
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            spacing: Ui.w(6)
                            AppIcon { name: "split"; color: parent.parent.tone; size: Ui.w(16); anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                id: splitLabel
                                text: Loc.tr3("Split", "分配小費", "分配小费")
                                color: parent.parent.tone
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
                            objectName: "checkoutTip_" + index
                            readonly property bool on: modelData.enabled
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            implicitHeight: Ui.h(48)
                            radius: Ui.r(24)
                            color: modelData.selected ? Theme.softAccentFill
                                 : on ? Theme.panelBackground
                                 : Theme.withAlpha(Theme.primaryText, 0.05)
                            border.color: modelData.selected ? Theme.accent
                                        : on ? Theme.controlOutline
                                        : Theme.withAlpha(Theme.primaryText, 0.12)
                            opacity: dialog.vm.busy ? 0.4 : 1
                            Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
                            Behavior on border.color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData.label
                            Accessible.checkable: true
                            Accessible.checked: modelData.selected
                            Text {
                                anchors.centerIn: parent
                                text: modelData.label
                                color: modelData.selected ? Theme.accent
                                     : pill.on ? Theme.primaryText
                                     : Theme.withAlpha(Theme.primaryText, 0.38)
                                font: Theme.font("labelLarge", Ui.sx)
                                Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: modelData.enabled
                                onClicked: dialog.vm.chooseTip(index - 1)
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
                                      "小费百分比只针对服务项目。此单如需给小费，请改用自订金额。")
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

    // Right column: totals and tenders
    Rectangle {
        id: right
        objectName: "checkoutRightPanel"
        anchors { right: parent.right; top: header.bottom; bottom: parent.bottom }
        width: Ui.w(450)
        color: Theme.panelBackground
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: Ui.w(20)
            spacing: Ui.h(8)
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
                            text: Loc.tr3("Couldn't get the price. Check the connection and try again.", "無法取得價格，請檢查連線後再試一次。", "无法取得价格，请检查连线后再试一次。")
                            wrapMode: Text.Wrap
                            color: Theme.error
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                        KitButton {
                            objectName: "checkoutRetryQuoteButton"
                            Layout.fillWidth: true
                            filled: true
                            enabled: !dialog.vm.quoteLoading
                            text: Loc.tr3("Retry", "重試", "重试")
                            onClicked: dialog.vm.retryQuote()
                        }
                    }
                    Repeater {
                        model: dialog.vm.summaryRows
                        delegate: Loader {
                            objectName: "checkoutTotal_" + modelData.key
                            Layout.fillWidth: true
                            property var line: modelData
                            sourceComponent: modelData.kind === "divider" ? dividerLine
                                           : modelData.kind === "due" || modelData.kind === "dueSkeleton" ? dueLine
                                           : modelData.kind === "still" ? stillLine
                                           : modelData.kind === "prices" || modelData.kind === "caption" ? smallLine
                                           : amountLine
                        }
                    }
                    Rectangle {
                        objectName: "checkoutQuoteStale"
                        visible: dialog.vm.quoteStale && dialog.vm.moneyState !== 2
                        Layout.fillWidth: true
                        Layout.preferredHeight: Ui.h(48)
                        color: Theme.clear
                        RowLayout {
                            anchors.fill: parent
                            spacing: Ui.w(6)
                            AppIcon { name: "clock"; color: Theme.error; size: Ui.w(16) }
                            Text {
                                Layout.fillWidth: true
                                text: Loc.tr3("Amount not refreshed — tap to retry", "金額未更新——點此重試", "金额未更新——点此重试")
                                color: Theme.error
                                font: Theme.font("bodyCompact", Ui.sx)
                            }
                        }
                        MouseArea { anchors.fill: parent; enabled: !dialog.vm.quoteLoading; onClicked: dialog.vm.retryQuote() }
                    }
                }
            }
            Repeater {
                model: dialog.vm.banners
                delegate: Rectangle {
                    objectName: modelData.key
                    Layout.fillWidth: true
                    Layout.preferredHeight: bannerText.implicitHeight + Ui.h(24)
                    radius: Ui.r(12)
                    readonly property color tone: modelData.kind === "deposit" ? Theme.warning : Theme.error
                    color: modelData.kind === "deposit" ? Theme.noticeWarningFill : Theme.noticeErrorFill
                    border.color: tone
                    RowLayout {
                        anchors { fill: parent; margins: Ui.w(12) }
                        spacing: Ui.w(8)
                        AppIcon { Layout.alignment: Qt.AlignTop; name: modelData.kind === "deposit" ? "clock" : "error"; color: parent.parent.tone; size: Ui.w(18) }
                        Text {
                            id: bannerText
                            Layout.fillWidth: true
                            text: modelData.text
                            wrapMode: Text.Wrap
                            color: modelData.kind === "deposit" ? Theme.primaryText : Theme.error
                            font: Theme.font("bodyCompact", Ui.sx)
                        }
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(8)
                FunctionKey {
                    objectName: "checkoutSplit"
                    label: Loc.tr3("Split bill", "分開付款", "分开付款")
                    enabled: !dialog.vm.tenderBlocked && !dialog.vm.zeroDue
                    onTapped: dialog.vm.payByMethod("split")
                }
                FunctionKey {
                    objectName: "checkoutDiscount"
                    label: dialog.vm.discountApplied ? Loc.tr3("Remove discount", "移除折扣", "移除折扣")
                                                     : Loc.tr3("Discount", "折扣", "折扣")
                    toggled: dialog.vm.discountApplied
                    enabled: !dialog.vm.busy
                    onTapped: dialog.vm.discountApplied ? dialog.vm.removeDiscount() : dialog.vm.openDiscount()
                }
                FunctionKey {
                    objectName: "checkoutTaxExempt"
                    label: Loc.tr3("Tax exempt", "免稅", "免税")
                    toggled: dialog.vm.taxExempt
                    enabled: !dialog.vm.tenderBlocked
                    onTapped: dialog.vm.toggleTaxExempt()
                }
                FunctionKey {
                    objectName: "checkoutNote"
                    visible: dialog.sheets.noteOffered
                    label: Loc.tr3("Notes", "備註", "备注")
                    onTapped: dialog.sheets.openNote()
                }
            }
            Item { Layout.fillHeight: true }
            CheckoutEgiftBanner { Layout.fillWidth: true; vm: dialog.vm.egiftBanner }
            Text {
                objectName: "checkoutPayHeading"
                Layout.fillWidth: true
                text: dialog.vm.payHeading
                elide: Text.ElideRight
                color: dialog.vm.tenderBlocked ? Theme.mutedText : Theme.primaryText
                font: Theme.font("captionStrong", Ui.sx)
            }
            GridLayout {
                id: grid
                objectName: "checkoutMethodGrid"
                Layout.fillWidth: true
                visible: !dialog.vm.zeroDue
                columns: 2
                columnSpacing: Ui.w(10)
                rowSpacing: Ui.h(10)
                MethodTile { objectName: "checkoutPayCash"; label: Loc.tr3("Cash", "現金", "现金"); method: "cash" }
                MethodTile { objectName: "checkoutPayCard"; label: Loc.tr3("Card", "信用卡", "信用卡"); method: "credit_card" }
                MethodTile { objectName: "checkoutPayGift"; dimmed: dialog.vm.sellsPrepaidValue; label: Loc.tr3("Gift Card", "禮品卡", "礼品卡"); method: "gift_card" }
                MethodTile {
                    objectName: "checkoutPayStoreCredit"
                    visible: dialog.vm.storeCreditOffered
                    dimmed: dialog.vm.sellsPrepaidValue
                    label: Loc.tr3("Store Credit", "店內信用", "店内信用"); method: "store_credit"
                }
                MethodTile {
                    objectName: "checkoutPayStoredValue"
                    visible: dialog.vm.storedValueOffered
                    dimmed: dialog.vm.sellsPrepaidValue
                    label: Loc.tr3("Stored Value", "儲值金額", "储值金额"); method: "package"
                }
                Repeater {
                    model: dialog.vm.customTenders
                    delegate: MethodTile { label: modelData; custom: true; method: modelData }
                }
            }
            KitButton {
                objectName: "checkoutCompleteZeroDue"
                visible: dialog.vm.zeroDue
                Layout.fillWidth: true
                filled: true
                enabled: !dialog.vm.tenderBlocked
                text: dialog.vm.completeZeroDueText
                onClicked: dialog.vm.completeZeroDue()
            }
        }
    }

    Loader { anchors.fill: parent; active: dialog.sheets.noteOpen; sourceComponent: CheckoutNoteSheet { vm: dialog.sheets } }
    Loader { anchors.fill: parent; active: dialog.sheets.benefitsOpen; sourceComponent: CheckoutBenefitsSheet { vm: dialog.sheets } }
    CheckoutPrompts {
        anchors.fill: parent
        vm: dialog.vm
    }

    Component {
        id: amountLine
        RowLayout {
            spacing: Ui.w(6)
            Text {
                Layout.fillWidth: !parent.parent.line.lock && !parent.parent.line.taxExempt
                text: parent.parent.line.label
                elide: Text.ElideRight
                color: Theme.secondaryText
                font: Theme.font("bodyMedium", Ui.sx)
            }
            AppIcon { visible: parent.parent.line.lock === true; name: "lock"; color: Theme.mutedText; size: Ui.w(14) }
            Rectangle {
                objectName: "checkoutTaxExemptChip"
                visible: parent.parent.line.taxExempt === true
                implicitWidth: chipText.implicitWidth + Ui.w(16)
                implicitHeight: Ui.h(22)
                radius: height / 2
                color: Theme.softSuccessFill
                border.color: Theme.success
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: Loc.tr3("Tax Exempt", "免稅", "免税") + (dialog.vm.tenderBlocked ? "" : "  ×")
                    color: Theme.success
                    font: Theme.font("caption", Ui.sx)
                }
                MouseArea { anchors.fill: parent; enabled: !dialog.vm.busy; onClicked: dialog.vm.toggleTaxExempt() }
            }
            Item { Layout.fillWidth: parent.parent.line.lock === true || parent.parent.line.taxExempt === true }
            Skeleton { visible: parent.parent.line.kind === "skeleton"; width: Ui.w(60); height: Ui.h(13) }
            Text {
                visible: parent.parent.line.kind !== "skeleton"
                text: parent.parent.line.value
                color: parent.parent.line.credit ? Theme.success : Theme.primaryText
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
    }
    Component {
        id: dueLine
        RowLayout {
            Text {
                Layout.fillWidth: true
                text: parent.parent.line.label
                elide: Text.ElideRight
                color: Theme.primaryText
                font: Theme.font("titleMedium", Ui.sx)
            }
            Skeleton { visible: parent.parent.line.kind === "dueSkeleton"; width: Ui.w(70); height: Ui.h(22) }
            Text {
                objectName: "checkoutDue"
                visible: parent.parent.line.kind === "due"
                text: parent.parent.line.value
                color: Theme.accentText
                font: Theme.font("displayMedium", Ui.sx)
                fontSizeMode: Text.HorizontalFit
            }
        }
    }
    Component {
        id: dividerLine
        Rectangle { height: 1; color: Theme.divider }
    }
    Component {
        id: stillLine
        Rectangle {
            objectName: "checkoutStillToCollect"
            implicitHeight: Ui.h(40)
            radius: Ui.r(10)
            color: Theme.softAccentFill
            Text {
                anchors { fill: parent; leftMargin: Ui.w(12); rightMargin: Ui.w(12) }
                verticalAlignment: Text.AlignVCenter
                text: parent.parent.line.label
                fontSizeMode: Text.HorizontalFit
                color: Theme.accentText
                font: Theme.font("titleLarge", Ui.sx)
            }
        }
    }
    Component {
        id: smallLine
        Text {
            text: parent.line.label
            wrapMode: Text.Wrap
            color: parent.line.kind === "caption" ? Theme.success : Theme.secondaryText
            font: Theme.font(parent.line.kind === "caption" ? "captionStrong" : "caption", Ui.sx)
        }
    }

    component MethodTile: Rectangle {
        property string label
        property string method
        property bool custom: false
        property bool dimmed: false
        Layout.fillWidth: true
        Layout.preferredHeight: Ui.h(64)
        radius: Ui.r(14)
        color: Theme.cardSurface
        border.color: Theme.border
        opacity: dialog.vm.tenderBlocked || dimmed ? 0.45 : 1
        Text {
            anchors.centerIn: parent
            text: parent.label
            textFormat: Text.PlainText
            color: Theme.primaryText
            font: Theme.font("titleMedium", Ui.sx)
        }
        MouseArea {
            anchors.fill: parent
            enabled: !dialog.vm.tenderBlocked
            onClicked: parent.custom ? dialog.vm.payByCustom(parent.method) : dialog.vm.payByMethod(parent.method)
        }
    }
    component FunctionKey: Rectangle {
        property string label
        property bool toggled: false
        signal tapped()
        Layout.fillWidth: true
        Layout.preferredHeight: Ui.h(48)
        radius: Ui.r(12)
        color: toggled ? Theme.softAccentFill : Theme.cardSurface
        border.color: toggled ? Theme.accent : Theme.border
        opacity: enabled ? 1 : 0.45
        Text {
            anchors.centerIn: parent
            width: parent.width - Ui.w(8)
            horizontalAlignment: Text.AlignHCenter
            text: parent.label
            elide: Text.ElideRight
            color: parent.toggled ? Theme.accentText : Theme.primaryText
            font: Theme.font("labelLarge", Ui.sx)
        }
        MouseArea { anchors.fill: parent; enabled: parent.enabled; onClicked: parent.tapped() }
    }
}

import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The checkout dialog: the header, the items and tip on the left, the totals and tenders on the
// right, and the prompts above both. Everything it shows comes from its view-model.
Rectangle {
    id: dialog
    objectName: "checkoutDialog"
    required property CheckoutDialogViewModel vm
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
                Text {
                    visible: dialog.vm.tipAllowed
                    Layout.topMargin: Ui.h(10)
                    text: Loc.tr3("TIP", "小費", "小费")
                    color: Theme.secondaryText
                    font: Theme.font("captionStrong", Ui.sx)
                }
                Flow {
                    visible: dialog.vm.tipAllowed
                    Layout.fillWidth: true
                    spacing: Ui.w(8)
                    Repeater {
                        model: dialog.vm.tipOptions
                        delegate: Rectangle {
                            objectName: "checkoutTip_" + index
                            width: Ui.w(92); height: Ui.h(44); radius: Ui.r(22)
                            color: modelData.selected ? Theme.accent : Theme.cardSurface
                            border.color: modelData.selected ? Theme.accent : Theme.border
                            opacity: dialog.vm.busy ? 0.5 : 1
                            Text {
                                anchors.centerIn: parent
                                text: modelData.label
                                color: modelData.selected ? Theme.onPrimary : Theme.primaryText
                                font: Theme.font("labelLarge", Ui.sx)
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: dialog.vm.chooseTip(index - 1)
                            }
                        }
                    }
                    Rectangle {
                        objectName: "checkoutTipSplit"
                        width: Ui.w(92); height: Ui.h(44); radius: Ui.r(22)
                        color: dialog.vm.tipSplitActive ? Theme.softAccentFill : Theme.cardSurface
                        border.color: dialog.vm.tipSplitActive ? Theme.accent : Theme.border
                        Text {
                            anchors.centerIn: parent
                            text: Loc.tr3("Split", "分配", "分配")
                            color: dialog.vm.tipSplitActive ? Theme.accentText : Theme.primaryText
                            font: Theme.font("labelLarge", Ui.sx)
                        }
                        MouseArea { anchors.fill: parent; onClicked: dialog.vm.openTipSplit() }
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
            Repeater {
                model: dialog.vm.totalRows
                delegate: RowLayout {
                    objectName: "checkoutTotal_" + modelData.key
                    Layout.fillWidth: true
                    Text { text: modelData.label; color: Theme.secondaryText; font: Theme.font("bodyMedium", Ui.sx); Layout.fillWidth: true }
                    Text { text: modelData.value; color: Theme.primaryText; font: Theme.font("bodyMedium", Ui.sx) }
                }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: Theme.divider }
            RowLayout {
                Layout.fillWidth: true
                Text { text: Loc.tr3("Total", "總計", "总计"); color: Theme.primaryText; font: Theme.font("titleMedium", Ui.sx); Layout.fillWidth: true }
                Text { objectName: "checkoutTotal"; text: dialog.vm.totalText; color: Theme.primaryText; font: Theme.font("titleMedium", Ui.sx) }
            }
            RowLayout {
                Layout.fillWidth: true
                Text { text: Loc.tr3("Amount due", "應付金額", "应付金额"); color: Theme.accentText; font: Theme.font("displayMedium", Ui.sx); Layout.fillWidth: true; fontSizeMode: Text.HorizontalFit }
                Text { objectName: "checkoutDue"; text: dialog.vm.dueText; color: Theme.accentText; font: Theme.font("displayMedium", Ui.sx) }
            }
            Text {
                objectName: "checkoutPending"
                Layout.fillWidth: true
                visible: text.length > 0
                text: dialog.vm.pendingText
                wrapMode: Text.Wrap
                color: dialog.vm.moneyState === 2 ? Theme.danger : Theme.secondaryText
                font: Theme.font("bodyCompact", Ui.sx)
            }
            KitButton {
                objectName: "checkoutRetryQuote"
                visible: dialog.vm.moneyState === 2 || dialog.vm.quoteStale
                text: Loc.tr3("Retry", "重試", "重试")
                onClicked: dialog.vm.retryQuote()
            }
            Item { Layout.fillHeight: true }
            Text {
                text: Loc.tr3("PAYMENT METHOD", "付款方式", "付款方式")
                color: Theme.secondaryText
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
                MethodTile { objectName: "checkoutPayGift"; label: Loc.tr3("Gift Card", "禮品卡", "礼品卡"); method: "gift_card" }
                MethodTile {
                    objectName: "checkoutPayStoreCredit"
                    visible: dialog.vm.storeCreditOffered
                    label: Loc.tr3("Store Credit", "店內信用", "店内信用"); method: "store_credit"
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
                text: Loc.tr3("Complete", "完成", "完成")
                onClicked: dialog.vm.completeZeroDue()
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
            }
        }
    }

    CheckoutPrompts {
        anchors.fill: parent
        vm: dialog.vm
    }

    component MethodTile: Rectangle {
        property string label
        property string method
        property bool custom: false
        Layout.fillWidth: true
        Layout.preferredHeight: Ui.h(64)
        radius: Ui.r(14)
        color: Theme.cardSurface
        border.color: Theme.border
        opacity: dialog.vm.tenderBlocked ? 0.45 : 1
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

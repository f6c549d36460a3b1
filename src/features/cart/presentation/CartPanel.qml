pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The cart: its customer, its rows, the totals of the last accepted quote and the hold and pay
// actions. A host places it (the front desk in an overlay, the sales page as a card).
Rectangle {
    id: panel
    required property CartPanelViewModel vm
    // The sales page's solid card: the customer shows as a member or guest row, chosen in a picker.
    property bool solidCard: false
    objectName: "cartPanel"
    color: Theme.cardSurface
    radius: Ui.r(20)
    border.width: 1
    border.color: Theme.cardOutline

    CartCustomerBlock {
        id: customer
        vm: panel.vm
        solidCard: panel.solidCard
        pickerOnly: panel.solidCard
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Ui.w(16)
    }

    Text {
        id: countLine
        anchors.top: customer.bottom
        anchors.left: parent.left
        anchors.topMargin: Ui.h(12)
        anchors.leftMargin: Ui.w(18)
        text: Loc.tr3("Cart", "購物車", "购物车") + (panel.vm.empty ? "" : " · " + panel.vm.itemCount)
        color: Theme.primaryText
        font: Theme.font("titleMedium", Ui.sx)
    }
    Text {
        objectName: "cartClear"
        visible: !panel.vm.empty
        anchors.verticalCenter: countLine.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: Ui.w(18)
        text: Loc.tr3("Clear", "清空", "清空")
        color: Theme.error
        font: Theme.font("bodyMedium", Ui.sx)
        MouseArea { anchors.fill: parent; onClicked: panel.vm.clearCart() }
    }

    ListView {
        id: list
        objectName: "cartRows"
        anchors.top: countLine.bottom
        anchors.bottom: totals.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Ui.w(14)
        clip: true
        spacing: Ui.h(8)
        model: panel.vm.rows
        delegate: CartItemRow { vm: panel.vm }
    }

    Column {
        objectName: "cartEmpty"
        visible: panel.vm.empty
        anchors.centerIn: list
        spacing: Ui.h(8)
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Loc.tr3("The cart is empty", "購物車是空的", "购物车是空的")
            color: Theme.secondaryText
            font: Theme.font("bodyLarge", Ui.sx)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Loc.tr3("Tap a service or product to add it", "點選服務或商品加入", "点选服务或商品加入")
            color: Theme.tertiaryText
            font: Theme.font("bodyCompact", Ui.sx)
        }
    }

    Column {
        id: totals
        anchors.bottom: actions.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Ui.w(18)
        spacing: Ui.h(4)
        visible: !panel.vm.empty

        Text {
            objectName: "cartStaleNote"
            visible: panel.vm.quoteStale
            text: Loc.tr3("Amount not refreshed — tap to retry", "金額未更新——點此重試", "金额未更新——点此重试")
            color: Theme.warning
            font: Theme.font("bodyCompact", Ui.sx)
            MouseArea { anchors.fill: parent; onClicked: panel.vm.retryQuote() }
        }
        TotalLine { label: Loc.tr3("Subtotal", "小計", "小计"); value: panel.vm.subtotalText; objectName: "cartSubtotal" }
        TotalLine {
            visible: panel.vm.discountText.length > 0
            label: Loc.tr3("Member discount", "會員折扣", "会员折扣"); value: panel.vm.discountText
        }
        TotalLine { label: Loc.tr3("Tax", "稅金", "税金"); value: panel.vm.taxText; objectName: "cartTax" }
        TotalLine {
            objectName: "cartTotal"
            strong: true
            label: Loc.tr3("Total", "總計", "总计"); value: panel.vm.totalText
        }
    }

    Row {
        id: actions
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Ui.w(16)
        spacing: Ui.w(10)
        KitButton {
            objectName: "cartHold"
            width: (actions.width - actions.spacing) * 0.4
            text: panel.vm.appending ? Loc.tr3("Add to Ticket", "加入單據", "加入单据") : Loc.tr3("Hold", "掛單", "挂单")
            enabled: !panel.vm.empty && !panel.vm.busy
            onClicked: panel.vm.hold()
        }
        KitButton {
            objectName: "cartCheckout"
            width: (actions.width - actions.spacing) * 0.6
            filled: true
            text: Loc.tr3("Checkout", "結帳", "结账")
            enabled: panel.vm.canPay
            onClicked: panel.vm.checkout()
        }
    }

    CheckoutStandInDialog {
        anchors.fill: parent
        vm: panel.vm
    }

    ZeroDueConfirmDialog {
        anchors.fill: parent
        vm: panel.vm
    }

    // The add-ons offered for a service, while the cart asks; the dialog keeps its offer until it goes.
    Repeater {
        model: panel.vm.addOnSelect ? [panel.vm.addOnSelect] : []
        delegate: Item {
            id: addOnHost
            required property AddOnSelectViewModel modelData
            AddOnSelectDialog {
                vm: addOnHost.modelData
                Component.onCompleted: open()
            }
        }
    }

    component TotalLine: Item {
        property string label
        property string value
        property bool strong: false
        width: parent.width
        height: Math.max(l.implicitHeight, v.implicitHeight)
        Text { id: l; text: parent.label; color: parent.strong ? Theme.primaryText : Theme.secondaryText
               font: Theme.font(parent.strong ? "titleMedium" : "bodyMedium", Ui.sx) }
        Text { id: v; anchors.right: parent.right; text: parent.value; color: Theme.primaryText
               font: Theme.font(parent.strong ? "titleMedium" : "bodyMedium", Ui.sx) }
    }
}

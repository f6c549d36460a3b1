pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The cart's customer. In the solid card layout a member row (or, with no customer, a guest row);
// elsewhere a pill with the customer. Without a customer: the search for one by name or phone,
// inline or (with `pickerOnly`) in a picker dialog, and a quick add.
Column {
    id: block
    required property CartPanelViewModel vm
    // The block sits in the sales page's solid card.
    property bool solidCard: false
    // Customers are chosen in the picker dialog only.
    property bool pickerOnly: false
    readonly property CartCustomerSearchViewModel search: vm.customerSearch
    readonly property bool memberRow: vm.hasCustomer && solidCard && !!search && search.canPick
    readonly property bool guestRow: !vm.hasCustomer && solidCard && pickerOnly && !!search && search.canPick
    readonly property bool trigger: !vm.hasCustomer && !solidCard && pickerOnly && !!search && search.canPick
    readonly property bool inline: !vm.hasCustomer && !pickerOnly && !!search
    objectName: "cartCustomerBlock"
    spacing: Ui.h(6)

    // The picker dialog answers the customer chosen there; the cart then takes them.
    function pick() {
        block.search.pickFromDialog()
    }

    // A customer chosen here is on the sale: the field lets go and the matches close.
    Connections {
        target: block.search
        ignoreUnknownSignals: true
        function onPicked() { field.focus = false }
    }

    // The member row: tier colours, the number, the allergy mark, "Change"; the remove button
    // only while nothing of the sale is on a ticket.
    Item {
        objectName: "cartMemberRow"
        visible: block.memberRow
        width: parent.width
        height: visible ? Math.max(Ui.h(72), memberText.implicitHeight + Ui.h(16)) : 0
        Rectangle {
            id: memberCard
            anchors.left: parent.left
            anchors.right: removeButton.visible ? removeButton.left : parent.right
            anchors.rightMargin: removeButton.visible ? Ui.w(4) : 0
            height: parent.height
            radius: Ui.r(14)
            color: Theme.raisedFill
            Rectangle {
                id: memberAvatar
                width: Ui.w(44)
                height: width
                radius: width / 2
                x: Ui.w(12)
                anchors.verticalCenter: parent.verticalCenter
                color: block.vm.avatarFill
                KitText { anchors.centerIn: parent; text: block.vm.customerInitials
                          color: block.vm.avatarInk; textStyle: "labelLarge" }
            }
            Column {
                id: memberText
                anchors.left: memberAvatar.right
                anchors.leftMargin: Ui.w(12)
                anchors.right: changeLabel.left
                anchors.rightMargin: Ui.w(6)
                anchors.verticalCenter: parent.verticalCenter
                spacing: Ui.h(2)
                // The name gets the room first: the tier and VIP marks wrap under it when both do not fit.
                Flow {
                    spacing: Ui.w(6)
                    width: parent.width
                    KitText {
                        id: memberName
                        objectName: "cartMemberName"
                        width: Math.min(implicitWidth, parent.width)
                        text: block.vm.customerName
                        // A name longer than the row takes a second line before it is cut.
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Theme.primaryText
                        textStyle: "bodyLarge"
                    }
                    Item {
                        visible: block.vm.tierName.length > 0
                        width: Math.min(tierPill.implicitWidth, parent.width)
                        height: Math.max(memberName.height, tierPill.height)
                        MembershipTierPill { id: tierPill
                                             tierName: block.vm.tierName; colorHex: block.vm.tierColorHex
                                             anchors.verticalCenter: parent.verticalCenter }
                    }
                    Item {
                        visible: block.vm.customerVip
                        width: vip.implicitWidth
                        height: Math.max(memberName.height, vip.height)
                        VipBadge { id: vip; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
                KitText {
                    objectName: "cartMemberId"
                    text: Loc.tr3("Member ID: ", "會員編號：", "会员编号：") + block.vm.customerIdText
                    color: Theme.secondaryText
                    textStyle: "bodyCompact"
                }
                AllergyBadge { visible: block.vm.customerHasAllergy }
            }
            KitText {
                id: changeLabel
                anchors.right: parent.right
                anchors.rightMargin: Ui.w(12)
                anchors.verticalCenter: parent.verticalCenter
                text: Loc.tr3("Change", "更換", "更换") + "  ›"
                color: Theme.accentText
                textStyle: "bodyMedium"
            }
            MouseArea { objectName: "cartMemberChange"; anchors.fill: parent; onClicked: block.pick() }
        }
        Item {
            id: removeButton
            // One control answers to this name: the member row's button, or else the pill's.
            objectName: block.memberRow ? "cartClearCustomer" : "cartMemberRemove"
            visible: block.memberRow && block.vm.canClearCustomer
            width: Ui.w(48)
            height: Math.max(Ui.h(48), Ui.w(48))
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Button
            Accessible.name: Loc.tr3("Remove customer", "移除客戶", "移除客户")
            ToolTip.visible: removeArea.containsMouse
            ToolTip.text: Accessible.name
            AppIcon { anchors.centerIn: parent; name: "close"; size: Ui.r(18); color: Theme.secondaryText }
            MouseArea { id: removeArea; anchors.fill: parent; hoverEnabled: true; onClicked: block.search.clearCustomer() }
        }
    }

    // No customer in the solid card: a guest sale, with a way to name the customer.
    Rectangle {
        objectName: "cartGuestRow"
        visible: block.guestRow
        width: parent.width
        height: visible ? Ui.h(64) : 0
        radius: Ui.r(14)
        color: Theme.raisedFill
        Rectangle {
            id: guestAvatar
            width: Ui.w(44)
            height: width
            radius: width / 2
            x: Ui.w(12)
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.softAccentFill
            AppIcon { anchors.centerIn: parent; name: "people"; size: Ui.r(20); color: Theme.accentText }
        }
        Column {
            anchors.left: guestAvatar.right
            anchors.leftMargin: Ui.w(12)
            anchors.right: parent.right
            anchors.rightMargin: Ui.w(12)
            anchors.verticalCenter: parent.verticalCenter
            spacing: Ui.h(2)
            KitText { text: Loc.tr3("Guest Checkout", "訪客結帳", "访客结账"); color: Theme.primaryText
                      textStyle: "bodyLarge" }
            KitText { text: Loc.tr3("Add Customer Info", "新增客戶資訊", "新增客户信息"); color: Theme.accentText
                      textStyle: "bodyCompact" }
        }
        MouseArea { anchors.fill: parent; onClicked: block.pick() }
    }

    // Looks like the search field; the search itself is in the picker dialog.
    Row {
        visible: block.trigger
        width: parent.width
        height: visible ? Ui.h(48) : 0
        spacing: Ui.w(8)
        Rectangle {
            objectName: "cartCustomerSearchTrigger"
            width: parent.width - triggerAdd.width - parent.spacing
            height: parent.height
            radius: Ui.r(10)
            color: Theme.inputFill
            border.width: 1
            border.color: Theme.controlOutline
            AppIcon { id: triggerIcon; x: Ui.w(10); anchors.verticalCenter: parent.verticalCenter; name: "search"
                      size: Ui.r(18); color: Theme.secondaryText }
            KitText {
                anchors.left: triggerIcon.right
                anchors.leftMargin: Ui.w(8)
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: Loc.tr3("Search customer or add new...", "搜尋客戶或新增...", "搜寻客户或新增...")
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.hintText
                textStyle: "bodyLarge"
            }
            MouseArea { anchors.fill: parent; onClicked: block.pick() }
        }
        AddSquare { id: triggerAdd; objectName: "cartCustomerTriggerAdd"; search: block.search; onTapped: block.search.addNew(false) }
    }

    Rectangle {
        id: card
        width: parent.width
        visible: (block.vm.hasCustomer && !block.memberRow) || !block.search
        implicitHeight: Ui.h(64)
        height: implicitHeight
        radius: Ui.r(14)
        color: Theme.raisedFill

        Rectangle {
            id: avatar
            width: Ui.w(42)
            height: width
            radius: width / 2
            anchors.left: parent.left
            anchors.leftMargin: Ui.w(12)
            anchors.verticalCenter: parent.verticalCenter
            color: block.vm.hasCustomer ? Theme.softAccentFill : Theme.raisedFill
            KitText {
                anchors.centerIn: parent
                text: block.vm.customerInitials
                color: Theme.accentText
                textStyle: "labelLarge"
            }
        }
        Column {
            anchors.left: avatar.right
            anchors.leftMargin: Ui.w(12)
            anchors.right: clear.visible ? clear.left : parent.right
            anchors.rightMargin: Ui.w(8)
            anchors.verticalCenter: parent.verticalCenter
            spacing: Ui.h(2)
            KitText {
                objectName: "cartCustomerName"
                width: parent.width
                text: block.vm.customerName
                elide: Text.ElideRight
                color: Theme.primaryText
                textStyle: "bodyLarge"
            }
            Row {
                spacing: Ui.w(6)
                KitText {
                    visible: block.vm.tierName.length > 0
                    text: block.vm.tierName
                    color: Theme.accentText
                    textStyle: "bodyCompact"
                }
                KitText {
                    visible: block.vm.customerHasAllergy
                    text: Loc.allergyLabel
                    color: Theme.error
                    textStyle: "bodyCompact"
                }
                KitText {
                    visible: !block.vm.hasCustomer
                    text: Loc.tr3("No customer selected", "未選擇客戶", "未选择客户")
                    color: Theme.tertiaryText
                    textStyle: "bodyCompact"
                }
            }
        }
        Item {
            id: clear
            objectName: block.memberRow ? "cartPillClear" : "cartClearCustomer"
            visible: !!block.search && block.vm.canClearCustomer && !block.memberRow
            width: Ui.w(48)
            height: Ui.h(48)
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Button
            Accessible.name: Loc.tr3("Remove customer", "移除客戶", "移除客户")
            AppIcon { anchors.centerIn: parent; name: "close"; size: Ui.r(18); color: Theme.secondaryText }
            MouseArea { anchors.fill: parent; onClicked: block.search.clearCustomer() }
        }
    }

    Row {
        visible: block.inline
        width: parent.width
        spacing: Ui.w(8)
        TextField {
            id: field
            objectName: "cartCustomerSearch"
            width: parent.width - inlineAdd.width - parent.spacing
            height: Ui.h(48)
            leftPadding: Ui.w(36)
            placeholderText: Loc.tr3("Search customer or add new...", "搜尋客戶或新增...", "搜寻客户或新增...")
            text: block.search ? block.search.query : ""
            onTextEdited: block.search.query = text
            readOnly: block.search ? block.search.busy : false
            font: Theme.font("bodyLarge", Ui.sx)
            color: Theme.primaryText
            placeholderTextColor: Theme.hintText
            background: Rectangle {
                radius: Ui.r(10)
                color: Theme.inputFill
                border.width: 1
                border.color: Theme.controlOutline
                AppIcon { x: Ui.w(10); anchors.verticalCenter: parent.verticalCenter; name: "search"
                          size: Ui.r(18); color: Theme.secondaryText }
            }
        }
        AddSquare { id: inlineAdd; search: block.search; onTapped: block.search.addNew(true) }
    }

    // Made only over a search (a panel without one shows no customer search at all).
    Repeater {
        model: block.search ? [block.search] : []
        delegate: CartCustomerResults {
            required property CartCustomerSearchViewModel modelData
            search: modelData
            visible: block.inline && (field.activeFocus || modelData.query.trim().length > 0)
            width: block.width
            height: visible ? implicitHeight : 0
        }
    }

    // The square plus button of a quick add.
    component AddSquare: Rectangle {
        property CartCustomerSearchViewModel search
        signal tapped()
        objectName: "cartCustomerAdd"
        visible: !!search && search.canAdd
        width: visible ? Ui.w(48) : 0
        height: Ui.h(48)
        radius: Ui.r(10)
        color: Theme.softAccentFill
        Accessible.role: Accessible.Button
        Accessible.name: Loc.tr3("Add new customer", "新增客戶", "新增客户")
        AppIcon { anchors.centerIn: parent; name: "plus"; size: Ui.r(20); color: Theme.accentText }
        MouseArea { anchors.fill: parent; onClicked: parent.tapped() }
    }
}

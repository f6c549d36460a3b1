pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// "Apply Member Benefits": package sessions per service line, loyalty points, the member discount
// and the stored value that can pay for this order.
CheckoutSheetFrame {
    id: sheet
    objectName: "checkoutBenefitsSheet"
    required property CheckoutSheetsViewModel vm
    title: Loc.tr3("Apply Member Benefits", "套用會員優惠", "套用会员优惠")
    closeName: "benefitsSheetClose"
    heightShare: 0.8
    onCloseRequested: vm.closeBenefits()

    // Package credits
    SheetLabel { visible: sheet.vm.packageBlockShown; text: Loc.tr3("Package credits", "套票折抵", "套票折抵") }
    Repeater {
        model: sheet.vm.packageRows
        delegate: Item {
            id: packageRow
            required property var modelData
            width: parent ? parent.width : 0
            height: Ui.h(48)
            Text {
                anchors { left: parent.left; verticalCenter: parent.verticalCenter; right: pending.left; rightMargin: Ui.w(8) }
                text: packageRow.modelData.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.primaryText
                font: Theme.font("bodyLarge", Ui.sx)
            }
            Item {
                id: pending
                anchors { right: chip.left; rightMargin: packageRow.modelData.pending ? Ui.w(8) : 0; verticalCenter: parent.verticalCenter }
                width: packageRow.modelData.pending ? Ui.r(20) : 0
                height: Ui.r(20)
                AppIcon {
                    objectName: "checkoutRedeemPending_" + packageRow.modelData.key
                    visible: packageRow.modelData.pending
                    anchors.centerIn: parent
                    name: "clock"
                    color: Theme.mutedText
                    size: Ui.r(18)
                }
            }
            PackageRedeemPill {
                id: chip
                objectName: "benefitsPackageChip_" + packageRow.modelData.key
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                opacity: packageRow.modelData.pending ? 0.4 : 1
                selected: packageRow.modelData.chipActive
                label: packageRow.modelData.chipLabel
                onTapped: sheet.vm.tapPackageChip(packageRow.modelData.key)
            }
        }
    }

    // Loyalty points
    SheetLabel { visible: sheet.vm.loyaltyShown; text: Loc.tr3("Loyalty Points", "會員點數", "会员点数") }
    Column {
        objectName: "loyaltyRedeemSection"
        visible: sheet.vm.loyaltyShown
        width: parent.width
        spacing: Ui.h(6)
        enabled: sheet.vm.loyaltyEnabled
        opacity: enabled ? 1 : 0.4
        Text {
            objectName: "loyaltyBalance"
            text: sheet.vm.loyaltyBalanceText
            color: Theme.secondaryText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        RowLayout {
            width: parent.width
            spacing: Ui.w(8)
            DialogField {
                id: points
                objectName: "loyaltyPointsField"
                Layout.fillWidth: true
                label: Loc.tr3("Loyalty Points", "會員點數", "会员点数")
                placeholderText: "0"
                inputMethodHints: Qt.ImhDigitsOnly
                text: sheet.vm.redeemText
                onEdited: (text) => sheet.vm.enterRedeemPoints(text)
            }
            IconActionButton {
                objectName: "loyaltyClear"
                visible: sheet.vm.redeemText.length > 0
                Layout.alignment: Qt.AlignBottom
                iconName: "close"
                // No hover on a touch screen: the tooltip's words name the button instead.
                Accessible.name: Loc.tr3("Clear", "清除", "清除")
                onTapped: sheet.vm.clearRedeemPoints()
            }
            KitButton {
                objectName: "loyaltyUseMax"
                Layout.alignment: Qt.AlignBottom
                border.width: 0
                text: Loc.tr3("Use max", "兌最大", "兑最大")
                onClicked: sheet.vm.useMaxPoints()
            }
        }
    }

    // Member discount
    SheetLabel { visible: sheet.vm.memberDiscountShown; text: Loc.tr3("Member Discount", "會員折扣", "会员折扣") }
    RowLayout {
        objectName: "memberDiscountRow"
        visible: sheet.vm.memberDiscountShown
        width: parent.width
        MembershipTierPill { tierName: sheet.vm.tierName; fontSize: 12; iconSize: 12; horizontalPadding: 10; verticalPadding: 4 }
        Text {
            Layout.fillWidth: true
            text: sheet.vm.tierApplies ? Loc.tr3("Applied", "已套用", "已套用") : Loc.tr3("Not applied — a larger discount is set", "未套用——已有更大的折扣", "未套用——已有更大的折扣")
            color: sheet.vm.tierApplies ? Theme.success : Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Text {
            text: sheet.vm.tierDiscountText
            color: sheet.vm.tierApplies ? Theme.primaryText : Theme.mutedText
            font: Theme.font("bodyLarge", Ui.sx)
        }
    }

    // Stored value
    SheetLabel { text: Loc.tr3("Stored Value (usable on this order)", "儲值餘額（可用於本筆訂單）", "储值余额（可用于本笔订单）") }
    RowLayout {
        objectName: "storedValueRow"
        width: parent.width
        Text {
            Layout.fillWidth: true
            text: sheet.vm.storedValueNames
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.primaryText
            font: Theme.font("bodyLarge", Ui.sx)
        }
        Text {
            objectName: "storedValueTotal"
            text: sheet.vm.storedValueTotal
            color: Theme.success
            font: Theme.font("titleMedium", Ui.sx)
        }
    }
    Text {
        width: parent.width
        wrapMode: Text.Wrap
        text: Loc.tr3("Stored value is used at payment time — choose Package as the payment method.",
                      "儲值餘額於付款時使用——請選擇「套票」付款方式。", "储值余额于付款时使用——请选择「套票」付款方式。")
        color: Theme.mutedText
        font: Theme.font("bodyCompact", Ui.sx)
    }

    component SheetLabel: Text {
        topPadding: Ui.h(6)
        color: Theme.secondaryText
        font: Theme.font("captionStrong", Ui.sx)
    }
}

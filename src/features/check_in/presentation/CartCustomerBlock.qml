import QtQuick
import Glimmerpad

// The cart's customer: avatar, name, tier and an allergy mark; "Walk-in" without one.
Rectangle {
    id: block
    property var vm
    objectName: "cartCustomerBlock"
    implicitHeight: Ui.h(64)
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
        Text {
            anchors.centerIn: parent
            text: block.vm.customerInitials
            textFormat: Text.PlainText
            color: Theme.accentText
            font: Theme.font("labelLarge", Ui.sx)
        }
    }
    Column {
        anchors.left: avatar.right
        anchors.leftMargin: Ui.w(12)
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: Ui.h(2)
        Text {
            objectName: "cartCustomerName"
            width: parent.width
            text: block.vm.customerName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.primaryText
            font: Theme.font("bodyLarge", Ui.sx)
        }
        Row {
            spacing: Ui.w(6)
            Text {
                visible: block.vm.tierName.length > 0
                text: block.vm.tierName
                textFormat: Text.PlainText
                color: Theme.accentText
                font: Theme.font("bodyCompact", Ui.sx)
            }
            Text {
                visible: block.vm.customerHasAllergy
                text: Loc.allergyLabel
                color: Theme.error
                font: Theme.font("bodyCompact", Ui.sx)
            }
            Text {
                visible: !block.vm.hasCustomer
                text: Loc.tr3("No customer selected", "未選擇客戶", "未选择客户")
                color: Theme.tertiaryText
                font: Theme.font("bodyCompact", Ui.sx)
            }
        }
    }
}

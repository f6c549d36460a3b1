import QtQuick
import Glimmerpad

// Takes the place of the checkout dialog until it exists: shows the amount due and lets staff
// mark the sale paid or go back to the cart.
Rectangle {
    id: standIn
    required property CartPanelViewModel vm
    objectName: "checkoutStandIn"
    visible: vm.standInOpen
    color: Theme.scrim
    radius: Ui.r(20)
    MouseArea { anchors.fill: parent }

    Rectangle {
        anchors.centerIn: parent
        width: parent.width - Ui.w(40)
        height: content.implicitHeight + Ui.h(40)
        radius: Ui.r(16)
        color: Theme.cardSurface
        Column {
            id: content
            anchors.centerIn: parent
            width: parent.width - Ui.w(40)
            spacing: Ui.h(14)
            Text {
                text: Loc.tr3("Checkout", "結帳", "结账")
                color: Theme.primaryText
                font: Theme.font("dialogTitle", Ui.sx)
            }
            Text {
                objectName: "checkoutStandInDue"
                text: Loc.tr3("Amount due: ", "應付金額：", "应付金额：") + standIn.vm.standInTotal
                color: Theme.secondaryText
                font: Theme.font("bodyLarge", Ui.sx)
            }
            Row {
                spacing: Ui.w(10)
                KitButton {
                    objectName: "checkoutStandInCancel"
                    text: Loc.cancel
                    onClicked: standIn.vm.cancelStandIn()
                }
                KitButton {
                    objectName: "checkoutStandInComplete"
                    filled: true
                    text: Loc.tr3("Mark Paid", "標記已付", "标记已付")
                    onClicked: standIn.vm.completeStandIn()
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// "Complete Ticket": the sale is paid in full by redemptions; staff confirm before the ticket is
// completed with nothing to pay.
Rectangle {
    id: confirm
    required property CartPanelViewModel vm
    objectName: "zeroDueConfirm"
    visible: vm.zeroDueConfirmOpen
    color: Theme.scrim
    radius: Ui.r(20)
    MouseArea { anchors.fill: parent }

    Rectangle {
        anchors.centerIn: parent
        width: parent.width - Ui.w(40)
        height: content.implicitHeight + Ui.h(40)
        radius: Ui.r(16)
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.cardOutline
        Column {
            id: content
            anchors.centerIn: parent
            width: parent.width - Ui.w(40)
            spacing: Ui.h(12)
            Row {
                spacing: Ui.w(10)
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "check-circle"
                    size: Ui.r(22)
                    color: Theme.success
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Loc.tr3("Complete Ticket", "完成結帳", "完成结账")
                    color: Theme.primaryText
                    font: Theme.font("dialogTitle", Ui.sx)
                }
            }
            Text {
                objectName: "zeroDueConfirmText"
                width: parent.width
                wrapMode: Text.Wrap
                text: Loc.tr3("This ticket is fully covered by package or Gift Certificate redemption — no payment is needed:",
                              "此單據已由套卡或服務券完全折抵，無需付款：",
                              "此单据已由套卡或服务券完全折抵，无需付款：")
                color: Theme.secondaryText
                font: Theme.font("bodyMedium", Ui.sx)
            }
            Repeater {
                model: confirm.vm.zeroDueConfirmLines
                delegate: Text {
                    id: confirmLine
                    required property var modelData
                    width: content.width
                    wrapMode: Text.Wrap
                    text: confirmLine.modelData
                    textFormat: Text.PlainText
                    color: Theme.primaryText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
            }
            Row {
                spacing: Ui.w(10)
                KitButton {
                    objectName: "zeroDueConfirmCancel"
                    text: Loc.cancel
                    onClicked: confirm.vm.answerZeroDueConfirm(false)
                }
                KitButton {
                    objectName: "zeroDueConfirmComplete"
                    filled: true
                    text: Loc.tr3("Redeem & Complete", "套卡折抵並完成", "套卡折抵并完成")
                    onClicked: confirm.vm.answerZeroDueConfirm(true)
                }
            }
        }
    }
}

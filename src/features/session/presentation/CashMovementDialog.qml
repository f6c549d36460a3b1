pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// "Cash in/out": the session's movements with their delete buttons, and the form that records a pay
// in or pay out. A tap outside closes it.
KitDialog {
    id: dialog
    objectName: "cashMovementDialog"
    required property CashMovementDialogViewModel vm
    title: Loc.tr3("Cash in/out", "現金進出", "现金进出")
    panelWidth: Ui.w(420)
    onClosed: vm.closed()

    Item {
        width: parent.width
        height: Math.min(Math.max(list.contentHeight, Ui.h(44)), Ui.h(200))
        BusyIndicatorDots { anchors.centerIn: parent; visible: dialog.vm.movementsQuery.loading && dialog.vm.movements.length === 0 }
        Text {
            objectName: "cashMovementListNote"
            anchors.centerIn: parent
            visible: !dialog.vm.movementsQuery.loading && dialog.vm.movements.length === 0
            text: dialog.vm.movementsQuery.failed ? Loc.tr3("Couldn't save", "儲存失敗", "保存失败")
                                                  : Loc.tr3("No cash movements yet", "尚無現金進出記錄", "尚无现金进出记录")
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        ListView {
            id: list
            objectName: "cashMovementList"
            anchors.fill: parent
            clip: true
            model: dialog.vm.movements
            delegate: Item {
                id: movementRow
                required property var modelData
                objectName: "cashMovementRow"
                width: list.width
                height: Ui.h(44)
                Column {
                    anchors.left: parent.left
                    anchors.right: amount.left
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        text: movementRow.modelData.label
                        color: movementRow.modelData.payIn ? Theme.success : Theme.danger
                        font: Theme.font("captionStrong", Ui.sx)
                    }
                    Text {
                        width: parent.width
                        visible: movementRow.modelData.reason.length > 0
                        text: movementRow.modelData.reason
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.mutedText
                        font: Theme.font("bodyCompact", Ui.sx)
                    }
                }
                Text {
                    id: amount
                    objectName: "cashMovementAmountText"
                    anchors.right: bin.left
                    anchors.rightMargin: Ui.w(8)
                    anchors.verticalCenter: parent.verticalCenter
                    text: movementRow.modelData.amount
                    color: Theme.text
                    font: Theme.font("bodyMedium", Ui.sx)
                }
                Item {
                    id: bin
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: Ui.r(36); height: Ui.r(36)
                    AppIcon {
                        anchors.centerIn: parent
                        visible: movementRow.modelData.deletable
                        name: "trash"; size: Ui.r(20)
                        color: Theme.danger
                        opacity: movementRow.modelData.deleting ? 0.4 : 1
                    }
                    MouseArea {
                        objectName: "cashMovementDelete"
                        anchors.fill: parent
                        enabled: movementRow.modelData.deletable && !movementRow.modelData.deleting
                        onClicked: dialog.vm.remove(movementRow.modelData.id)
                    }
                }
            }
        }
    }
    Rectangle { width: parent.width; height: 1; color: Theme.divider }
    Row {
        spacing: Ui.w(8)
        Repeater {
            model: [{ value: "pay_in", label: Loc.tr3("Pay in", "進金", "进金") },
                    { value: "pay_out", label: Loc.tr3("Pay out", "出金", "出金") }]
            KitButton {
                id: kindButton
                required property var modelData
                objectName: kindButton.modelData.value === "pay_in" ? "cashMovementPayIn" : "cashMovementPayOut"
                text: kindButton.modelData.label
                filled: dialog.vm.type === kindButton.modelData.value
                onClicked: dialog.vm.type = kindButton.modelData.value
            }
        }
    }
    MoneyField {
        id: amountField
        objectName: "cashMovementAmount"
        width: parent.width
        placeholderText: Loc.tr3("Amount", "金額", "金额")
        text: dialog.vm.amountText
        onTextEdited: dialog.vm.amountText = text
        onAccepted: reasonField.input.forceActiveFocus()
    }
    DialogField {
        id: reasonField
        objectName: "cashMovementReason"
        width: parent.width
        label: Loc.tr3("Reason (optional)", "事由（選填）", "事由（选填）")
        text: dialog.vm.reasonText
        onEdited: value => dialog.vm.reasonText = value
    }
    KitButton {
        objectName: "cashMovementRecord"
        width: parent.width
        filled: true
        enabled: dialog.vm.canRecord
        text: Loc.tr3("Record", "記錄", "记录")
        onClicked: dialog.vm.record()
    }
    Text {
        objectName: "cashMovementNotice"
        width: parent.width
        visible: text.length > 0
        text: dialog.vm.notice
        wrapMode: Text.Wrap
        color: Theme.danger
        font: Theme.font("bodyCompact", Ui.sx)
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The split payment: the fixed legs, the rows the cashier fills in, and what the primary priced
// for them. Confirm Payment exists only while the priced legs pay the ticket.
Rectangle {
    id: split
    required property SplitPaymentViewModel model
    signal confirmed()
    signal cancelled()
    // The row whose amount the keypad is entering, or -1.
    property int editing: -1
    property var entry: ({})

    objectName: "splitPaymentDialog"
    width: Ui.w(520)
    height: Math.min(body.implicitHeight + Ui.h(48), Ui.h(720))
    radius: Ui.r(20)
    color: Theme.surface
    border.color: Theme.border

    ColumnLayout {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(24) }
        spacing: Ui.h(10)
        Text {
            Layout.fillWidth: true
            text: Loc.tr3("Split", "分期", "分期")
            color: Theme.text
            font: Theme.font("dialogTitle", Ui.sx)
        }
        Repeater {
            model: split.model.lockedRows
            delegate: RowLayout {
                id: lockedLeg
                required property var modelData
                objectName: "splitLockedLeg-" + lockedLeg.modelData.method
                Layout.fillWidth: true
                spacing: Ui.w(10)
                AppIcon { name: lockedLeg.modelData.method === "credit_card" ? "credit-card" : "tag"; color: Theme.mutedText; size: Ui.w(22) }
                Text {
                    Layout.fillWidth: true
                    text: lockedLeg.modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.secondaryText
                    font: Theme.font("bodyLarge", Ui.sx)
                }
                AppIcon { name: "lock"; color: Theme.mutedText; size: Ui.w(16) }
                Text { text: lockedLeg.modelData.amountText; color: Theme.secondaryText; font: Theme.font("titleMedium", Ui.sx) }
            }
        }
        Repeater {
            model: split.model.rows
            delegate: ColumnLayout {
                id: tenderRow
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: Ui.h(2)
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Ui.w(10)
                    AppIcon {
                        name: tenderRow.modelData.method === "credit_card" ? "credit-card" : tenderRow.modelData.custom ? "ticket" : "tag"
                        color: Theme.accent
                        size: Ui.w(22)
                    }
                    Text {
                        Layout.fillWidth: true
                        text: tenderRow.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.primaryText
                        font: Theme.font("bodyLarge", Ui.sx)
                    }
                    Rectangle {
                        objectName: "splitRowAmount_" + tenderRow.index
                        Layout.preferredWidth: Ui.w(140)
                        Layout.preferredHeight: Ui.h(44)
                        radius: Ui.r(10)
                        color: Theme.cardSurface
                        border.color: split.editing === tenderRow.index ? Theme.accent : Theme.border
                        Text {
                            anchors { right: parent.right; rightMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
                            text: tenderRow.modelData.amountText
                            color: Theme.primaryText
                            font: Theme.font("titleMedium", Ui.sx)
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: { split.entry = split.model.amountEntry(tenderRow.index); split.editing = tenderRow.index }
                        }
                    }
                    IconActionButton {
                        objectName: "splitRowRemove_" + tenderRow.index
                        visible: tenderRow.modelData.removable
                        iconName: "close"
                        onTapped: split.model.removeRow(tenderRow.index)
                    }
                }
                Text {
                    objectName: "splitRowCharge_" + tenderRow.index
                    visible: tenderRow.modelData.chargeNote.length > 0
                    Layout.alignment: Qt.AlignRight
                    text: tenderRow.modelData.chargeNote
                    color: Theme.secondaryText
                    font: Theme.font("bodyCompact", Ui.sx)
                }
            }
        }
        KitButton {
            id: addButton
            objectName: "splitAddTender"
            visible: split.model.available.length > 0
            text: Loc.tr3("Add payment method", "新增付款方式", "新增付款方式")
            onClicked: menu.visible ? menu.close() : menu.open()
            KitMenu {
                id: menu
                objectName: "splitAddMenu"
                opener: addButton
                Repeater {
                    model: split.model.available
                    delegate: KitMenuRow {
                        id: addRow
                        required property var modelData
                        objectName: "splitAdd_" + addRow.modelData.method
                        text: addRow.modelData.label
                        onTriggered: split.model.addTender(addRow.modelData.method)
                    }
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: summary.implicitHeight + Ui.h(20)
            radius: Ui.r(12)
            color: Theme.cardSurface
            ColumnLayout {
                id: summary
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: Ui.w(14) }
                spacing: Ui.h(4)
                RowLayout {
                    Layout.fillWidth: true
                    Text { Layout.fillWidth: true; text: Loc.tr3("Payment Applied", "已套用金額", "已套用金额"); color: Theme.secondaryText; font: Theme.font("bodyLarge", Ui.sx) }
                    Text { objectName: "splitApplied"; text: split.model.appliedText; color: Theme.primaryText; font: Theme.font("titleMedium", Ui.sx) }
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: split.model.remainingShown
                    Text { Layout.fillWidth: true; text: Loc.tr3("Still due", "尚需支付", "尚需支付"); color: Theme.secondaryText; font: Theme.font("bodyLarge", Ui.sx) }
                    Text { objectName: "splitRemaining"; text: split.model.remainingText; color: Theme.warning; font: Theme.font("titleMedium", Ui.sx) }
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: split.model.changeShown
                    Text { Layout.fillWidth: true; text: Loc.tr3("Change due", "應找零", "应找零"); color: Theme.secondaryText; font: Theme.font("bodyLarge", Ui.sx) }
                    Text { objectName: "splitChange"; text: split.model.changeText; color: Theme.success; font: Theme.font("titleMedium", Ui.sx) }
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: split.model.totalChargeShown
                    Text { Layout.fillWidth: true; text: Loc.tr3("Total charge", "實收總額", "实收总额"); color: Theme.secondaryText; font: Theme.font("bodyLarge", Ui.sx) }
                    Text { objectName: "splitTotalCharge"; text: split.model.totalChargeText; color: Theme.primaryText; font: Theme.font("titleMedium", Ui.sx) }
                }
            }
        }
        KitButton {
            objectName: "splitPreviewRetry"
            visible: split.model.retryShown
            text: Loc.tr3("Retry", "重試", "重试")
            onClicked: split.model.retry()
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            KitButton { objectName: "splitCancel"; text: Loc.tr3("Cancel", "取消", "取消"); onClicked: split.cancelled() }
            KitButton {
                objectName: "splitConfirm"
                filled: true
                enabled: split.model.confirmEnabled
                text: Loc.tr3("Confirm Payment", "確認付款", "确认付款")
                onClicked: split.confirmed()
            }
        }
    }

    // The amount keypad of one row, over the dialog.
    Rectangle {
        anchors.fill: parent
        visible: split.editing >= 0
        radius: parent.radius
        color: Theme.scrimStrong
        MouseArea { anchors.fill: parent; onClicked: split.editing = -1 }
        // A Repeater of one makes the keypad while a row is edited (Qt 6.4's Loader refuses a bound
        // component).
        Repeater {
            model: split.editing >= 0 ? 1 : 0
            delegate: AmountNumpad {
                objectName: "splitAmountPad"
                anchors.centerIn: parent
                title: split.entry.title || ""
                Component.onCompleted: {
                    if (split.entry.initialCents >= 0)
                        vm.initial = split.entry.initialCents / 100
                    if (split.entry.maxCents >= 0)
                        vm.maxValue = split.entry.maxCents / 100
                }
                onSubmitted: cents => { const row = split.editing; split.editing = -1; split.model.setRowAmount(row, cents) }
                onCancelled: split.editing = -1
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The open-price gate: every open-price line still at $0 gets an amount, or keeps $0.
KitDialog {
    id: dialog
    objectName: "openPriceGateDialog"
    property OpenPriceGateViewModel vm
    title: Loc.tr3("Open-price items still at $0", "開放定價項目仍為 $0", "开放定价项目仍为 $0")
    panelWidth: Ui.w(620)
    onDismissed: if (vm) vm.dismiss()
    Connections {
        target: dialog.vm
        function onFinished(value) { dialog.answer(value) }
    }

    Text {
        width: parent.width
        text: Loc.tr3("Enter the amount for each item below, or keep $0 if it really is free.",
                      "請為以下每個項目輸入金額；若確實免費，可保留 $0。", "请为以下每个项目输入金额；若确实免费，可保留 $0。")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Repeater {
        model: dialog.vm ? dialog.vm.rows : []
        delegate: Column {
            id: rowItem
            required property var modelData
            width: parent ? parent.width : 0
            spacing: Ui.h(Theme.space2xs)
            RowLayout {
                width: parent.width
                spacing: Ui.w(Theme.spaceSm)
                Text {
                    Layout.fillWidth: true
                    text: rowItem.modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font: Theme.font("bodyLarge", Ui.sx)
                }
                AppIcon {
                    objectName: "openPriceDone-" + rowItem.modelData.index
                    visible: rowItem.modelData.decided
                    name: "check-circle"
                    color: Theme.success
                    size: Ui.r(20)
                }
                Text {
                    objectName: "openPriceResolved-" + rowItem.modelData.index
                    visible: rowItem.modelData.decided
                    text: rowItem.modelData.amountText
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("titleMedium", Ui.sx)
                }
                KitButton {
                    objectName: "openPriceChange-" + rowItem.modelData.index
                    visible: rowItem.modelData.decided
                    enabled: !dialog.vm.busy
                    text: Loc.tr3("Change", "修改", "修改")
                    onClicked: dialog.vm.enter(rowItem.modelData.index)
                }
                KitButton {
                    objectName: "openPriceKeepZero-" + rowItem.modelData.index
                    visible: !rowItem.modelData.decided
                    enabled: !dialog.vm.busy
                    border.width: 0
                    text: Loc.tr3("Keep $0", "保留 $0", "保留 $0")
                    onClicked: dialog.vm.keepZero(rowItem.modelData.index)
                }
                KitButton {
                    objectName: "openPriceEnter-" + rowItem.modelData.index
                    visible: !rowItem.modelData.decided
                    enabled: !dialog.vm.busy
                    text: Loc.tr3("Enter amount", "輸入金額", "输入金额")
                    onClicked: dialog.vm.enter(rowItem.modelData.index)
                }
            }
            Row {
                anchors.right: parent.right
                visible: rowItem.modelData.groupKind.length > 0
                spacing: Ui.w(Theme.spaceXs)
                AppIcon { name: "double-check"; color: Theme.accent; size: Ui.r(18); anchors.verticalCenter: parent.verticalCenter }
                KitButton {
                    objectName: (rowItem.modelData.groupKind === "applyLast" ? "openPriceApplyLast-" : "openPriceApplyAll-") + rowItem.modelData.index
                    enabled: !dialog.vm.busy
                    border.width: 0
                    text: rowItem.modelData.groupText
                    onClicked: dialog.vm.applyToGroup(rowItem.modelData.index)
                }
            }
        }
    }
    DialogActionsRow {
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        secondaryEnabled: dialog.vm ? !dialog.vm.busy : true
        secondaryName: "openPriceGateCancel"
        primaryLabel: Loc.tr3("Continue to payment", "繼續付款", "继续付款")
        primaryEnabled: dialog.vm ? dialog.vm.canContinue : false
        primaryName: "openPriceGateContinue"
        onSecondaryClicked: dialog.vm.cancel()
        onPrimaryClicked: dialog.vm.continueToPayment()
    }
}

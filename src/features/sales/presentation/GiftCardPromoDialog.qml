pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The promotion picker of a gift card sale: two promotions to a row, then a custom amount.
KitDialog {
    id: dialog
    required property GiftCardPromoViewModel vm
    objectName: "giftCardPromoDialog"
    title: Loc.tr3("Sell Gift Card", "販售禮品卡", "贩售礼品卡")
    panelWidth: Ui.w(560)
    onDismissed: vm.cancel()

    Text {
        width: parent.width
        text: Loc.tr3("Select a promotion, or enter a custom amount", "選擇促銷方案，或輸入自訂金額", "选择促销方案，或输入自定义金额")
        wrapMode: Text.Wrap
        color: Theme.secondaryText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Flickable {
        width: parent.width
        height: Math.min(grid.implicitHeight, Ui.h(320))
        contentHeight: grid.implicitHeight
        clip: true
        Grid {
            id: grid
            width: parent.width
            columns: 2
            columnSpacing: Ui.w(10)
            rowSpacing: Ui.h(10)
            Repeater {
                model: dialog.vm.rules
                delegate: Rectangle {
                    id: ruleRow
                    required property var modelData
                    required property int index
                    objectName: "giftCardPromo-" + ruleRow.index
                    width: (grid.width - grid.columnSpacing) / 2
                    height: promoColumn.implicitHeight + Ui.h(20)
                    radius: Ui.r(12)
                    color: Theme.softAccentFill
                    Column {
                        id: promoColumn
                        anchors.centerIn: parent
                        width: parent.width - Ui.w(20)
                        spacing: Ui.h(4)
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: ruleRow.modelData.name
                            textFormat: Text.PlainText
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            color: Theme.accentText
                            font: Theme.font("bodyLarge", Ui.sx)
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: ruleRow.modelData.amounts
                            color: Theme.primaryText
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: Loc.tr3("Card value: ", "卡面金額：", "卡面金额：") + ruleRow.modelData.cardValue
                            color: Theme.secondaryText
                            font: Theme.font("bodyCompact", Ui.sx)
                        }
                    }
                    MouseArea { anchors.fill: parent; onClicked: { dialog.vm.choose(ruleRow.index); dialog.answer(true) } }
                }
            }
        }
    }
    Item {
        width: parent.width
        height: orText.implicitHeight
        Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: 1; color: Theme.divider }
        Rectangle {
            anchors.centerIn: parent
            width: orText.implicitWidth + Ui.w(16)
            height: orText.implicitHeight
            color: Theme.cardSurface
            Text { id: orText; anchors.centerIn: parent; text: Loc.tr3("or", "或", "或"); color: Theme.tertiaryText
                   font: Theme.font("bodyCompact", Ui.sx) }
        }
    }
    KitButton {
        objectName: "giftCardCustomAmount"
        width: parent.width
        text: Loc.tr3("Custom Amount", "自訂金額", "自定义金额")
        onClicked: { dialog.vm.chooseCustomAmount(); dialog.answer(true) }
    }
    KitButton {
        objectName: "giftCardPromoCancel"
        anchors.horizontalCenter: parent.horizontalCenter
        text: Loc.cancel
        onClicked: { dialog.vm.cancel(); dialog.answer(false) }
    }
}

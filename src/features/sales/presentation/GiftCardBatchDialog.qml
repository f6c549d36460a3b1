pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// Selling gift cards: a field that takes typed or swiped numbers, the checked cards, and the add.
KitDialog {
    id: dialog
    required property GiftCardBatchViewModel vm
    objectName: "giftCardBatchDialog"
    title: Loc.tr3("Sell Gift Card", "賣出禮品卡", "卖出礼品卡")
    dismissible: false
    panelWidth: Ui.w(520)

    Connections {
        target: dialog.vm
        function onFinished() { dialog.answer(true) }
    }

    Text {
        objectName: "giftCardAmountLine"
        text: dialog.vm.amountLine
        color: Theme.primaryText
        font: Theme.font("bodyLarge", Ui.sx)
    }
    Text {
        visible: dialog.vm.bonusLine.length > 0
        text: dialog.vm.bonusLine
        color: Theme.success
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Rectangle {
        visible: dialog.vm.promoSummary.length > 0
        width: parent.width
        height: promo.implicitHeight + Ui.h(16)
        radius: Ui.r(10)
        color: Theme.softAccentFill
        Text {
            id: promo
            anchors.verticalCenter: parent.verticalCenter
            x: Ui.w(12)
            width: parent.width - Ui.w(24)
            text: dialog.vm.promoSummary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.accentText
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
    TextField {
        id: field
        objectName: "giftCardNumberField"
        width: parent.width
        placeholderText: Loc.tr3("Swipe or enter card number", "刷卡或輸入卡號", "刷卡或输入卡号")
        readOnly: dialog.vm.busy
        text: dialog.vm.fieldText
        onTextEdited: dialog.vm.fieldText = text
        onAccepted: dialog.vm.submitField()
        focus: true
        font: Theme.font("bodyLarge", Ui.sx)
        color: Theme.primaryText
        placeholderTextColor: Theme.hintText
        background: Rectangle {
            radius: Ui.r(8)
            color: Theme.inputFill
            border.width: 1
            border.color: Theme.controlOutline
        }
    }
    Text {
        objectName: "giftCardError"
        visible: dialog.vm.error.length > 0
        width: parent.width
        text: dialog.vm.error
        wrapMode: Text.Wrap
        color: Theme.error
        font: Theme.font("bodyCompact", Ui.sx)
    }
    ListView {
        id: rowsView
        objectName: "giftCardRows"
        visible: count > 0
        width: parent.width
        height: Math.min(contentHeight, Ui.h(240))
        clip: true
        verticalLayoutDirection: ListView.TopToBottom
        model: dialog.vm.rows
        onCountChanged: positionViewAtEnd()
        delegate: Item {
            id: cardRow
            required property var modelData
            required property int index
            width: rowsView.width
            height: Ui.h(48)
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: Ui.w(12)
                Text { text: cardRow.modelData.number + "."; color: Theme.secondaryText; font: Theme.font("bodyMedium", Ui.sx) }
                Text { text: cardRow.modelData.masked; color: Theme.primaryText; font: Theme.font("bodyMedium", Ui.sx) }
                Text {
                    objectName: "giftCardRowStatus-" + cardRow.index
                    text: cardRow.modelData.statusText
                    color: cardRow.modelData.status === "inactive" ? Theme.error
                         : cardRow.modelData.status === "unchecked" ? Theme.warning : Theme.secondaryText
                    font: Theme.font("bodyCompact", Ui.sx)
                }
            }
            Text {
                objectName: "giftCardRowRemove-" + cardRow.index
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Ui.w(48)
                height: Ui.h(48)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "×"
                color: Theme.secondaryText
                font: Theme.font("titleMedium", Ui.sx)
                opacity: dialog.vm.busy ? 0.4 : 1
                MouseArea { anchors.fill: parent; enabled: !dialog.vm.busy; onClicked: { dialog.vm.removeRow(cardRow.index); field.forceActiveFocus() } }
            }
        }
    }
    Text {
        objectName: "giftCardCountLine"
        visible: rowsView.count > 0
        width: parent.width
        horizontalAlignment: Text.AlignRight
        text: dialog.vm.countLine
        color: Theme.primaryText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Row {
        anchors.right: parent.right
        spacing: Ui.w(10)
        KitButton {
            objectName: "giftCardCancel"
            text: Loc.cancel
            enabled: !dialog.vm.busy
            onClicked: { dialog.vm.cancel(); dialog.answer(false) }
        }
        KitButton {
            objectName: "giftCardAdd"
            filled: true
            text: dialog.vm.addLabel
            enabled: dialog.vm.canAdd
            onClicked: dialog.vm.addToCart()
        }
    }
}

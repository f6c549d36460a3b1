pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// Units that come back, products that go out, and the primary's figures for the swap. Nothing closes
// the dialog while a give-back is being paid out.
KitDialog {
    id: dialog
    objectName: "exchangeDialog"
    required property ExchangeDialogViewModel vm
    // The view-model words its texts in the active language and tells of a switch.
    readonly property var t: dialog.vm.texts

    title: dialog.t.title
    dismissible: !dialog.vm.busy
    panelWidth: Math.min(Ui.w(660), parent ? parent.width - Ui.w(80) : Ui.w(660))

    Connections {
        target: dialog.vm
        function onClosed() { dialog.answer(true) }
    }
    onDismissed: dialog.vm.cancel()

    Text {
        text: dialog.t.returnHeader
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("labelLarge", Ui.sx)
    }
    ListView {
        id: returns
        objectName: "exchangeReturns"
        width: parent.width
        height: Ui.h(130)
        clip: true
        spacing: Ui.h(4)
        model: dialog.vm.returnRows
        delegate: Rectangle {
            id: unitRow
            required property var modelData
            objectName: modelData.key
            width: returns.width
            height: Ui.h(modelData.note.length > 0 ? 52 : 40)
            radius: Ui.r(8)
            color: modelData.checked ? Theme.softAccentFill : Theme.clear
            border.width: 1
            border.color: modelData.checked ? Theme.accent : Theme.controlOutline
            opacity: modelData.enabled ? 1 : 0.55
            Rectangle {
                anchors.left: parent.left
                anchors.leftMargin: Ui.w(12)
                anchors.verticalCenter: parent.verticalCenter
                width: Ui.r(20)
                height: Ui.r(20)
                radius: Ui.r(4)
                color: unitRow.modelData.checked ? Theme.accent : Theme.clear
                border.width: 2
                border.color: unitRow.modelData.checked ? Theme.accent : Theme.controlOutline
                Text {
                    anchors.centerIn: parent
                    visible: unitRow.modelData.checked
                    text: "✓"
                    color: Theme.onPrimary
                    font: Theme.font("captionStrong", Ui.sx)
                }
            }
            Column {
                anchors.left: parent.left
                anchors.leftMargin: Ui.w(44)
                anchors.right: unitPrice.left
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    width: parent.width
                    elide: Text.ElideRight
                    text: unitRow.modelData.title
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("bodyLarge", Ui.sx)
                }
                Text {
                    visible: unitRow.modelData.note.length > 0
                    text: unitRow.modelData.note
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("caption", Ui.sx)
                }
            }
            Text {
                id: unitPrice
                anchors.right: parent.right
                anchors.rightMargin: Ui.w(12)
                anchors.verticalCenter: parent.verticalCenter
                text: unitRow.modelData.price
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("titleSmall", Ui.sx)
            }
            MouseArea {
                anchors.fill: parent
                enabled: unitRow.modelData.enabled && !dialog.vm.busy
                onClicked: dialog.vm.toggleReturn(unitRow.modelData.lineId, unitRow.modelData.unit)
            }
        }
    }

    Text {
        text: dialog.t.addHeader
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("labelLarge", Ui.sx)
    }
    Repeater {
        model: dialog.vm.addedRows
        delegate: Item {
            id: addRow
            required property var modelData
            objectName: "exchangeAdded_" + modelData.productId
            width: parent ? parent.width : 0
            height: Ui.h(36)
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: addRow.modelData.title
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("bodyLarge", Ui.sx)
            }
            Text {
                anchors.right: minus.left
                anchors.rightMargin: Ui.w(12)
                anchors.verticalCenter: parent.verticalCenter
                text: addRow.modelData.amount
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("titleSmall", Ui.sx)
            }
            KitButton {
                id: minus
                objectName: "exchangeDecrement_" + addRow.modelData.productId
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: addRow.modelData.quantity > 1 ? "−" : "✕"
                enabled: !dialog.vm.busy
                onClicked: dialog.vm.decrementAdd(addRow.modelData.productId)
            }
        }
    }
    DialogField {
        objectName: "exchangeProductSearch"
        width: parent.width
        label: ""
        placeholderText: dialog.t.search
        enabled: !dialog.vm.busy
        onEdited: text => dialog.vm.search = text
    }
    ListView {
        id: products
        objectName: "exchangeProducts"
        width: parent.width
        height: Ui.h(96)
        clip: true
        model: dialog.vm.productChoices
        delegate: ProductPickerRow {
            id: productRow
            required property var modelData
            objectName: "exchangeProduct_" + modelData.productId
            width: products.width
            enabled: !dialog.vm.busy
            dark: Theme.dark
            name: modelData.name
            priceText: modelData.listPrice
            onTapped: dialog.vm.pickAdd(productRow.modelData.productId)
        }
    }

    Text {
        objectName: "exchangeValues"
        text: dialog.vm.valuesText
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Row {
        width: parent.width
        spacing: Ui.w(8)
        Text {
            objectName: "exchangeNet"
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.vm.netText
            textFormat: Text.PlainText
            color: dialog.vm.netState === 2 ? Theme.error : (dialog.vm.netState === 1 ? Theme.mutedText : Theme.text)
            font: Theme.font("toastTitle", Ui.sx)
        }
        BusyIndicator {
            visible: dialog.vm.checking
            running: visible
            width: Ui.r(20)
            height: Ui.r(20)
        }
        KitButton {
            objectName: "exchangePreviewRetry"
            visible: dialog.vm.showRetry
            text: dialog.t.retry
            onClicked: dialog.vm.retry()
        }
    }
    Text {
        objectName: "exchangeProblem"
        visible: text.length > 0
        width: parent.width
        wrapMode: Text.Wrap
        text: dialog.vm.problemText
        textFormat: Text.PlainText
        color: Theme.error
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Text {
        visible: text.length > 0
        text: dialog.vm.adjustmentText
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
    Repeater {
        model: dialog.vm.giveBackLines
        delegate: Text {
            required property var modelData
            width: parent ? parent.width : 0
            wrapMode: Text.Wrap
            text: modelData
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
    Flow {
        visible: dialog.vm.direction === 1
        width: parent.width
        spacing: Ui.w(8)
        Text {
            text: dialog.t.collectVia
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("labelLarge", Ui.sx)
        }
        Repeater {
            model: dialog.vm.collectChoices
            delegate: VoidReasonChip {
                required property var modelData
                objectName: "exchangeCollect_" + modelData.method
                label: modelData.label
                selected: modelData.selected
                enabled: !dialog.vm.busy
                onTapped: dialog.vm.collectMethod = modelData.method
            }
        }
    }
    Flow {
        visible: dialog.vm.direction === -1
        width: parent.width
        spacing: Ui.w(8)
        VoidReasonChip {
            objectName: "exchangeTargetOriginal"
            label: dialog.t.original
            selected: dialog.vm.refundTarget === "original"
            enabled: !dialog.vm.busy
            onTapped: dialog.vm.refundTarget = "original"
        }
        VoidReasonChip {
            objectName: "exchangeTargetStoreCredit"
            label: dialog.t.storeCredit
            selected: dialog.vm.refundTarget === "store_credit"
            enabled: dialog.vm.storeCreditEnabled && !dialog.vm.busy
            onTapped: dialog.vm.refundTarget = "store_credit"
        }
    }
    Text {
        visible: dialog.vm.direction === -1 && !dialog.vm.storeCreditEnabled
        width: parent.width
        wrapMode: Text.Wrap
        text: dialog.t.noCustomer
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
    RefundPayoutChoice {
        visible: dialog.vm.showPayoutChoice
        width: parent.width
        model: dialog.vm.payoutChoice
    }
    DialogField {
        objectName: "exchangeReasonField"
        width: parent.width
        label: ""
        placeholderText: dialog.t.reason
        enabled: !dialog.vm.busy
        onEdited: text => dialog.vm.reasonText = text
    }
    Item {
        width: parent.width
        height: actions.height
        DialogActionsRow {
            id: actions
            width: parent.width
            secondaryLabel: dialog.t.cancel
            secondaryEnabled: !dialog.vm.busy
            primaryLabel: dialog.vm.busy ? "…" : dialog.t.confirm
            primaryEnabled: dialog.vm.canConfirm
            secondaryName: "exchangeCancel"
            primaryName: "exchangeConfirm"
            onSecondaryClicked: dialog.vm.cancel()
            onPrimaryClicked: dialog.vm.confirm()
        }
        BusyIndicator {
            objectName: "exchangeBusy"
            visible: dialog.vm.busy
            running: visible
            width: Ui.r(28)
            height: Ui.r(28)
            anchors.right: parent.right
            anchors.rightMargin: Ui.w(46)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}

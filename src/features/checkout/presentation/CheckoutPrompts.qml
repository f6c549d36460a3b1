pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The prompts the checkout dialog asks over itself: cash tendered, confirmations, the completion
// summary, gift card codes, amounts, the split payment and the tip split. The view-model names the
// prompt; answering or dismissing it ends the step that asked.
Item {
    id: prompts
    required property CheckoutDialogViewModel vm
    readonly property string kind: vm.prompt
    // The kind of the prompt model's row (it changes only while the model is empty).
    readonly property string promptKind: vm.promptModelKind
    // Every other kind asks to confirm.
    readonly property bool confirms: promptKind.length > 0 && promptKind !== "cash" && promptKind !== "amount"
                                     && promptKind !== "discount" && promptKind !== "splitPayment"
                                     && promptKind !== "giftCard" && promptKind !== "valueCard"
                                     && promptKind !== "complete" && promptKind !== "tipSplit"
                                     && promptKind !== "certificate"
    visible: kind.length > 0

    Rectangle {
        anchors.fill: parent
        color: Theme.scrimStrong
        MouseArea {
            anchors.fill: parent
            // Money prompts close only by their own buttons.
            onClicked: if (prompts.kind === "amount" || prompts.kind === "discount" || prompts.kind === "tipSplit"
                           || prompts.kind === "splitPayment" || prompts.kind === "valueCard"
                           || prompts.kind === "giftCard") prompts.vm.dismissPrompt()
        }
    }

    // The prompt shown: the one row of the view-model's prompt model, taken by the Repeater of its
    // kind. Another kind of prompt comes as another row, so a prompt on its way out reads only its
    // own data until it is gone; the same prompt's new data updates it in place.
    Repeater {
        model: (prompts.promptKind === "cash") ? prompts.vm.promptModel : null
        delegate: Column {
            id: cashPrompt
            required property var line
            readonly property var info: line.info
            anchors.centerIn: parent
            objectName: "checkoutCashPrompt"
            spacing: Ui.h(8)
            AmountNumpad {
                id: cashPad
                title: cashPrompt.info.title || ""
                subtitle: Loc.tr3("Amount due: ", "應付金額：", "应付金额：") + cashPrompt.info.dueText
                quickAmounts: (cashPrompt.info.quickAmounts || []).map(q => q.cents / 100)
                onValueEdited: cents => prompts.vm.cashEntryChanged(cents)
                onSubmitted: cents => prompts.vm.answerPrompt(cents)
                onCancelled: prompts.vm.dismissPrompt()
            }
            Rectangle {
                width: cashPad.width
                height: Ui.h(44)
                radius: Ui.r(12)
                color: Theme.surface
                Text {
                    anchors { left: parent.left; leftMargin: Ui.w(16); verticalCenter: parent.verticalCenter }
                    text: Loc.tr3("Change due", "應找零", "应找零")
                    color: Theme.secondaryText
                    font: Theme.font("bodyLarge", Ui.sx)
                }
                Text {
                    objectName: "checkoutCashChange"
                    anchors { right: parent.right; rightMargin: Ui.w(16); verticalCenter: parent.verticalCenter }
                    text: cashPrompt.info.changeText || "—"
                    color: Theme.success
                    font: Theme.font("titleMedium", Ui.sx)
                }
            }
        }
    }

    Repeater {
        model: (prompts.promptKind === "amount" || prompts.promptKind === "discount") ? prompts.vm.promptModel : null
        delegate: Column {
            id: amountPrompt
            required property var line
            readonly property var info: line.info
            anchors.centerIn: parent
            spacing: Ui.h(8)
            Row {
                visible: amountPrompt.line.key === "discount"
                spacing: Ui.w(8)
                KitButton { objectName: "checkoutDiscountAmount"; text: "$"; filled: !pad.percent; onClicked: pad.percent = false }
                KitButton { objectName: "checkoutDiscountPercent"; text: "%"; filled: pad.percent; onClicked: pad.percent = true }
            }
            AmountNumpad {
                id: pad
                objectName: "checkoutAmountPrompt"
                property bool percent: false
                title: amountPrompt.info.title || ""
                Component.onCompleted: {
                    if (amountPrompt.info.initialCents > 0)
                        pad.vm.initial = amountPrompt.info.initialCents / 100
                }
                onSubmitted: cents => prompts.vm.answerPrompt(amountPrompt.line.key === "discount" ? ({ cents: cents, percent: pad.percent }) : cents)
                onCancelled: prompts.vm.dismissPrompt()
            }
        }
    }

    Repeater {
        model: (prompts.promptKind === "splitPayment") ? prompts.vm.promptModel : null
        delegate: SplitPaymentDialog {
            id: splitPrompt
            required property var line
            anchors.centerIn: parent
            model: splitPrompt.line.split
            onConfirmed: prompts.vm.answerPrompt(true)
            onCancelled: prompts.vm.dismissPrompt()
        }
    }

    Repeater {
        model: (prompts.promptKind === "certificate") ? prompts.vm.promptModel : null
        delegate: CheckoutCertificatePrompt {
            id: certificatePrompt
            required property var line
            anchors.centerIn: parent
            vm: prompts.vm
            info: certificatePrompt.line.info
        }
    }

    Repeater {
        model: (prompts.promptKind === "giftCard") ? prompts.vm.promptModel : null
        delegate: PromptCard {
            id: giftCardPrompt
            required property var line
            readonly property var info: line.info
            anchors.centerIn: parent
            objectName: "checkoutGiftCardPrompt"
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "credit-card"
                color: Theme.accent
                size: Ui.w(40)
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: giftCardPrompt.info.title || ""
                color: Theme.text
                font: Theme.font("dialogTitle", Ui.sx)
            }
            DialogField {
                id: code
                objectName: "checkoutGiftCardCode"
                Layout.fillWidth: true
                placeholderText: giftCardPrompt.info.hint || ""
                submitsOnReturn: true
                Component.onCompleted: code.input.forceActiveFocus()
                onEdited: prompts.vm.giftCardCodeEdited()
                onAccepted: code.submit()
                function submit() {
                    prompts.vm.submitGiftCardCode(code.text)
                    if (prompts.kind === "giftCard")
                        code.input.forceActiveFocus()
                }
            }
            Text {
                objectName: "checkoutGiftCardError"
                Layout.fillWidth: true
                visible: (giftCardPrompt.info.error || "").length > 0
                text: giftCardPrompt.info.error || ""
                wrapMode: Text.Wrap
                color: Theme.error
                font: Theme.font("bodyCompact", Ui.sx)
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                KitButton { objectName: "checkoutGiftCardCancel"; text: giftCardPrompt.info.cancel || Loc.cancel; onClicked: prompts.vm.dismissPrompt() }
                KitButton {
                    objectName: "checkoutGiftCardApply"
                    filled: true
                    text: giftCardPrompt.info.lookUp || ""
                    onClicked: code.submit()
                }
            }
        }
    }

    // The customer's value cards, in a sheet from the bottom; a tap on a card pays from it.
    Repeater {
        model: (prompts.promptKind === "valueCard") ? prompts.vm.promptModel : null
        delegate: Rectangle {
            id: valueCardPrompt
            required property var line
            readonly property var info: line.info
            anchors.centerIn: parent
            objectName: "checkoutValueCardSheet"
            width: Ui.w(560)
            height: Math.min(sheet.implicitHeight + Ui.h(48), prompts.height * 0.8)
            color: Theme.surface
            radius: Ui.r(16)
            border.color: Theme.border
            ColumnLayout {
                id: sheet
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(24) }
                spacing: Ui.h(8)
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: Ui.h(8)
                    width: Ui.w(40); height: Ui.h(4); radius: height / 2
                    color: Theme.border
                }
                Text {
                    Layout.bottomMargin: Ui.h(8)
                    text: valueCardPrompt.info.title || ""
                    color: Theme.primaryText
                    font: Theme.font("dialogTitle", Ui.sx)
                }
                Repeater {
                    model: valueCardPrompt.info.cards || []
                    delegate: Rectangle {
                        id: valueCard
                        required property var modelData
                        required property int index
                        objectName: "checkoutValueCard_" + index
                        Layout.fillWidth: true
                        Layout.preferredHeight: Ui.h(64)
                        radius: Ui.r(12)
                        color: Theme.cardSurface
                        border.color: Theme.border
                        RowLayout {
                            anchors { fill: parent; leftMargin: Ui.w(14); rightMargin: Ui.w(14) }
                            spacing: Ui.w(12)
                            AppIcon { name: "credit-card"; color: Theme.accent; size: Ui.w(24) }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: Ui.h(2)
                                Text {
                                    Layout.fillWidth: true
                                    text: valueCard.modelData.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: Theme.primaryText
                                    font: Theme.font("listTitle", Ui.sx)
                                }
                                Text {
                                    visible: (valueCard.modelData.eligibleText || "").length > 0
                                    text: valueCard.modelData.eligibleText || ""
                                    color: Theme.secondaryText
                                    font: Theme.font("bodyCompact", Ui.sx)
                                }
                            }
                            Text { text: valueCard.modelData.remainingText; color: Theme.accent; font: Theme.font("titleMedium", Ui.sx) }
                        }
                        MouseArea { anchors.fill: parent; onClicked: prompts.vm.answerPrompt(valueCard.index) }
                    }
                }
            }
        }
    }

    Repeater {
        model: (prompts.confirms) ? prompts.vm.promptModel : null
        delegate: PromptCard {
            id: confirmPrompt
            required property var line
            readonly property var info: line.info
            anchors.centerIn: parent
            objectName: "checkoutConfirmPrompt"
            title: confirmPrompt.info.title || ""
            Text {
                Layout.fillWidth: true
                visible: text.length > 0
                text: confirmPrompt.info.prompt || confirmPrompt.info.message || ""
                wrapMode: Text.Wrap
                color: Theme.primaryText
                font: Theme.font("bodyLarge", Ui.sx)
            }
            Text {
                objectName: "checkoutConfirmAmount"
                visible: (confirmPrompt.info.amountText || "").length > 0 && !(confirmPrompt.info.prompt || "").length
                text: (confirmPrompt.info.methodLabel ? confirmPrompt.info.methodLabel + "  " : "") + (confirmPrompt.info.amountText || "")
                color: Theme.primaryText
                font: Theme.font("displayMedium", Ui.sx)
            }
            Text {
                visible: (confirmPrompt.info.subLine || "").length > 0
                text: confirmPrompt.info.subLine || ""
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font: Theme.font("bodyMedium", Ui.sx)
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                KitButton {
                    objectName: "checkoutPromptCancel"
                    text: confirmPrompt.info.cancel || Loc.cancel
                    onClicked: prompts.vm.answerPrompt(false)
                }
                KitButton {
                    objectName: "checkoutPromptConfirm"
                    filled: true
                    danger: confirmPrompt.line.key === "discard" || confirmPrompt.info.danger === true
                    text: confirmPrompt.info.confirm || Loc.tr3("Confirm", "確認", "确认")
                    onClicked: prompts.vm.answerPrompt(true)
                }
            }
        }
    }

    Repeater {
        model: (prompts.promptKind === "complete") ? prompts.vm.promptModel : null
        delegate: PromptCard {
            id: completePrompt
            required property var line
            readonly property var info: line.info
            anchors.centerIn: parent
            objectName: "checkoutCompletePrompt"
            title: completePrompt.info.title || ""
            Text {
                objectName: "checkoutCompleteChange"
                visible: completePrompt.info.showChange === true
                text: Loc.tr3("Change due: ", "應找零：", "应找零：") + completePrompt.info.changeText
                color: Theme.success
                font: Theme.font("displayMedium", Ui.sx)
            }
            SummaryLine { label: Loc.tr3("Total", "總計", "总计"); amount: completePrompt.info.totalText }
            SummaryLine { objectName: "checkoutCompletePaid"; label: Loc.tr3("Paid", "已付", "已付"); amount: completePrompt.info.paidText }
            Repeater {
                model: completePrompt.info.rows
                delegate: SummaryLine {
                    required property var modelData
                    required property int index
                    objectName: "checkoutCompleteRow_" + index
                    label: modelData.label
                    amount: modelData.amount
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                KitButton {
                    objectName: "checkoutCompleteDone"
                    filled: true
                    text: Loc.tr3("Done", "完成", "完成")
                    onClicked: prompts.vm.answerPrompt(true)
                }
            }
        }
    }

    Repeater {
        model: (prompts.promptKind === "tipSplit") ? prompts.vm.promptModel : null
        delegate: TipSplitPanel {
            id: tipSplitPrompt
            required property var line
            readonly property var info: line.info
            anchors.centerIn: parent
            model: tipSplitPrompt.line.tipSplit
            title: tipSplitPrompt.info.title || ""
            onConfirmed: shares => prompts.vm.answerPrompt(shares)
            onCancelled: prompts.vm.dismissPrompt()
        }
    }

    component PromptCard: Rectangle {
        id: card
        default property alias content: column.data
        property string title
        width: Ui.w(480)
        height: column.implicitHeight + Ui.h(48)
        radius: Ui.r(20)
        color: Theme.surface
        border.color: Theme.border
        ColumnLayout {
            id: column
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(24) }
            spacing: Ui.h(12)
            Text {
                Layout.fillWidth: true
                visible: text.length > 0
                text: card.title
                wrapMode: Text.Wrap
                color: Theme.text
                font: Theme.font("dialogTitle", Ui.sx)
            }
        }
    }
    component SummaryLine: RowLayout {
        id: summaryLine
        property string label
        property string amount
        Layout.fillWidth: true
        Text { text: summaryLine.label; color: Theme.secondaryText; font: Theme.font("bodyMedium", Ui.sx); Layout.fillWidth: true }
        Text { text: summaryLine.amount; color: Theme.primaryText; font: Theme.font("bodyMedium", Ui.sx) }
    }
}

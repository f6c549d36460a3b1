import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The prompts the checkout dialog asks over itself: cash tendered, confirmations, the completion
// summary, gift card codes, amounts, the split payment and the tip split. The view-model names the
// prompt; answering or dismissing it ends the step that asked.
Item {
    id: prompts
    required property CheckoutDialogViewModel vm
    // The prompt shown and its data. A new kind of prompt first unloads the one before, so no
    // prompt ever reads another's data (a finished payment clears both in one change).
    property string kind: ""
    property var info: ({})
    visible: kind.length > 0

    function takePrompt() {
        const next = vm ? vm.prompt : ""
        const data = vm ? vm.promptData : ({})
        if (next !== kind)
            kind = ""
        info = data
        kind = next
    }
    Component.onCompleted: takePrompt()
    Connections {
        target: prompts.vm
        function onPromptChanged() { prompts.takePrompt() }
    }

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

    Loader {
        anchors.centerIn: parent
        active: prompts.visible
        sourceComponent: prompts.kind === "cash" ? cashPrompt
                       : prompts.kind === "amount" || prompts.kind === "discount" ? amountPrompt
                       : prompts.kind === "splitPayment" ? splitPaymentPrompt
                       : prompts.kind === "giftCard" ? giftCardPrompt
                       : prompts.kind === "valueCard" ? valueCardPrompt
                       : prompts.kind === "complete" ? completePrompt
                       : prompts.kind === "tipSplit" ? tipSplitPrompt
                       : prompts.kind === "certificate" ? certificatePrompt
                       : prompts.kind.length > 0 ? confirmPrompt : null
    }

    Component {
        id: cashPrompt
        Column {
            objectName: "checkoutCashPrompt"
            spacing: Ui.h(8)
            AmountNumpad {
                id: cashPad
                title: prompts.info.title
                subtitle: Loc.tr3("Amount due: ", "應付金額：", "应付金额：") + prompts.info.dueText
                quickAmounts: (prompts.info.quickAmounts || []).map(q => q.cents / 100)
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
                    text: prompts.info.changeText || "—"
                    color: Theme.success
                    font: Theme.font("titleMedium", Ui.sx)
                }
            }
        }
    }

    Component {
        id: amountPrompt
        Column {
            spacing: Ui.h(8)
            Row {
                visible: prompts.kind === "discount"
                spacing: Ui.w(8)
                KitButton { objectName: "checkoutDiscountAmount"; text: "$"; filled: !pad.percent; onClicked: pad.percent = false }
                KitButton { objectName: "checkoutDiscountPercent"; text: "%"; filled: pad.percent; onClicked: pad.percent = true }
            }
            AmountNumpad {
                id: pad
                objectName: "checkoutAmountPrompt"
                property bool percent: false
                title: prompts.info.title
                Component.onCompleted: {
                    if (prompts.info.initialCents > 0)
                        pad.vm.initial = prompts.info.initialCents / 100
                }
                onSubmitted: cents => prompts.vm.answerPrompt(prompts.kind === "discount" ? ({ cents: cents, percent: pad.percent }) : cents)
                onCancelled: prompts.vm.dismissPrompt()
            }
        }
    }

    Component {
        id: splitPaymentPrompt
        SplitPaymentDialog {
            model: prompts.vm.splitPayment
            onConfirmed: prompts.vm.answerPrompt(true)
            onCancelled: prompts.vm.dismissPrompt()
        }
    }

    Component {
        id: certificatePrompt
        CheckoutCertificatePrompt { vm: prompts.vm; info: prompts.info }
    }

    Component {
        id: giftCardPrompt
        PromptCard {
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
                text: prompts.info.title || ""
                color: Theme.text
                font: Theme.font("dialogTitle", Ui.sx)
            }
            DialogField {
                id: code
                objectName: "checkoutGiftCardCode"
                Layout.fillWidth: true
                placeholderText: prompts.info.hint || ""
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
                visible: (prompts.info.error || "").length > 0
                text: prompts.info.error || ""
                wrapMode: Text.Wrap
                color: Theme.error
                font: Theme.font("bodyCompact", Ui.sx)
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                KitButton { objectName: "checkoutGiftCardCancel"; text: prompts.info.cancel || Loc.cancel; onClicked: prompts.vm.dismissPrompt() }
                KitButton {
                    objectName: "checkoutGiftCardApply"
                    filled: true
                    text: prompts.info.lookUp || ""
                    onClicked: code.submit()
                }
            }
        }
    }

    // The customer's value cards, in a sheet from the bottom; a tap on a card pays from it.
    Component {
        id: valueCardPrompt
        Rectangle {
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
                    text: prompts.info.title || ""
                    color: Theme.primaryText
                    font: Theme.font("dialogTitle", Ui.sx)
                }
                Repeater {
                    model: prompts.info.cards || []
                    delegate: Rectangle {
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
                                    text: modelData.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: Theme.primaryText
                                    font: Theme.font("listTitle", Ui.sx)
                                }
                                Text {
                                    visible: (modelData.eligibleText || "").length > 0
                                    text: modelData.eligibleText || ""
                                    color: Theme.secondaryText
                                    font: Theme.font("bodyCompact", Ui.sx)
                                }
                            }
                            Text { text: modelData.remainingText; color: Theme.accent; font: Theme.font("titleMedium", Ui.sx) }
                        }
                        MouseArea { anchors.fill: parent; onClicked: prompts.vm.answerPrompt(index) }
                    }
                }
            }
        }
    }

    Component {
        id: confirmPrompt
        PromptCard {
            objectName: "checkoutConfirmPrompt"
            title: prompts.info.title || ""
            Text {
                Layout.fillWidth: true
                visible: text.length > 0
                text: prompts.info.prompt || prompts.info.message || ""
                wrapMode: Text.Wrap
                color: Theme.primaryText
                font: Theme.font("bodyLarge", Ui.sx)
            }
            Text {
                objectName: "checkoutConfirmAmount"
                visible: (prompts.info.amountText || "").length > 0 && !(prompts.info.prompt || "").length
                text: (prompts.info.methodLabel ? prompts.info.methodLabel + "  " : "") + (prompts.info.amountText || "")
                color: Theme.primaryText
                font: Theme.font("displayMedium", Ui.sx)
            }
            Text {
                visible: (prompts.info.subLine || "").length > 0
                text: prompts.info.subLine || ""
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font: Theme.font("bodyMedium", Ui.sx)
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                KitButton {
                    objectName: "checkoutPromptCancel"
                    text: prompts.info.cancel || Loc.cancel
                    onClicked: prompts.vm.answerPrompt(false)
                }
                KitButton {
                    objectName: "checkoutPromptConfirm"
                    filled: true
                    danger: prompts.kind === "discard" || prompts.info.danger === true
                    text: prompts.info.confirm || Loc.tr3("Confirm", "確認", "确认")
                    onClicked: prompts.vm.answerPrompt(true)
                }
            }
        }
    }

    Component {
        id: completePrompt
        PromptCard {
            objectName: "checkoutCompletePrompt"
            title: prompts.info.title
            Text {
                objectName: "checkoutCompleteChange"
                visible: prompts.info.showChange
                text: Loc.tr3("Change due: ", "應找零：", "应找零：") + prompts.info.changeText
                color: Theme.success
                font: Theme.font("displayMedium", Ui.sx)
            }
            SummaryLine { label: Loc.tr3("Total", "總計", "总计"); amount: prompts.info.totalText }
            SummaryLine { objectName: "checkoutCompletePaid"; label: Loc.tr3("Paid", "已付", "已付"); amount: prompts.info.paidText }
            Repeater {
                model: prompts.info.rows
                delegate: SummaryLine { objectName: "checkoutCompleteRow_" + index; label: modelData.label; amount: modelData.amount }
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

    Component {
        id: tipSplitPrompt
        TipSplitPanel {
            model: prompts.vm.tipSplitPanel
            title: prompts.info.title || ""
            onConfirmed: shares => prompts.vm.answerPrompt(shares)
            onCancelled: prompts.vm.dismissPrompt()
        }
    }

    component PromptCard: Rectangle {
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
                text: parent.parent.title
                wrapMode: Text.Wrap
                color: Theme.text
                font: Theme.font("dialogTitle", Ui.sx)
            }
        }
    }
    component SummaryLine: RowLayout {
        property string label
        property string amount
        Layout.fillWidth: true
        Text { text: parent.label; color: Theme.secondaryText; font: Theme.font("bodyMedium", Ui.sx); Layout.fillWidth: true }
        Text { text: parent.amount; color: Theme.primaryText; font: Theme.font("bodyMedium", Ui.sx) }
    }
}

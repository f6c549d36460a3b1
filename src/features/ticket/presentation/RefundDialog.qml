pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// What to refund on a paid ticket: lines or an amount, where the money goes, and why. Every figure
// is the primary's preview of the selection on screen; nothing closes the dialog while a payout runs.
KitDialog {
    id: dialog
    objectName: "refundDialog"
    required property RefundDialogViewModel vm
    // The view-model words its texts in the active language and tells of a switch.
    readonly property var t: dialog.vm.texts

    title: dialog.t.title
    dismissible: !dialog.vm.submitting
    panelWidth: Math.min(Ui.w(620), parent ? parent.width - Ui.w(80) : Ui.w(620))

    Connections {
        target: dialog.vm
        function onClosed() { dialog.answer(true) }
    }
    onDismissed: dialog.vm.cancel()

    Row {
        spacing: Ui.w(8)
        VoidReasonChip {
            objectName: "refundModeLines"
            label: dialog.t.byLine
            selected: dialog.vm.byLine
            enabled: !dialog.vm.submitting
            onTapped: dialog.vm.byLine = true
        }
        VoidReasonChip {
            objectName: "refundModeAmount"
            label: dialog.t.byAmount
            selected: !dialog.vm.byLine
            enabled: !dialog.vm.submitting
            onTapped: dialog.vm.byLine = false
        }
    }

    ListView {
        id: lines
        objectName: "refundLines"
        visible: dialog.vm.byLine
        width: parent.width
        height: Ui.h(dialog.vm.showPayoutChoice ? 160 : 220)
        clip: true
        spacing: Ui.h(4)
        model: dialog.vm.rows
        delegate: Rectangle {
            id: lineRow
            required property var modelData
            objectName: modelData.key
            width: lines.width
            height: Ui.h(modelData.subtitle.length > 0 ? 58 : 44)
            radius: Ui.r(8)
            color: modelData.checked ? Theme.softAccentFill : Theme.clear
            border.width: 1
            border.color: modelData.checked ? Theme.accent : Theme.controlOutline
            opacity: modelData.enabled ? 1 : 0.55
            Rectangle {
                id: box
                visible: lineRow.modelData.selectable
                anchors.left: parent.left
                anchors.leftMargin: Ui.w(12)
                anchors.verticalCenter: parent.verticalCenter
                width: Ui.r(20)
                height: Ui.r(20)
                radius: Ui.r(4)
                color: lineRow.modelData.checked ? Theme.accent : Theme.clear
                border.width: 2
                border.color: lineRow.modelData.checked ? Theme.accent : Theme.controlOutline
                Text {
                    anchors.centerIn: parent
                    visible: lineRow.modelData.checked
                    text: "✓"
                    color: Theme.onPrimary
                    font: Theme.font("captionStrong", Ui.sx)
                }
            }
            Column {
                anchors.left: parent.left
                anchors.leftMargin: Ui.w(44)
                anchors.right: price.left
                anchors.rightMargin: Ui.w(8)
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    width: parent.width
                    elide: Text.ElideRight
                    text: lineRow.modelData.title
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("bodyLarge", Ui.sx)
                }
                Text {
                    visible: lineRow.modelData.subtitle.length > 0
                    width: parent.width
                    elide: Text.ElideRight
                    text: lineRow.modelData.subtitle
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("caption", Ui.sx)
                }
            }
            Text {
                id: price
                anchors.right: parent.right
                anchors.rightMargin: Ui.w(12)
                anchors.verticalCenter: parent.verticalCenter
                text: lineRow.modelData.note.length > 0 ? lineRow.modelData.note + "  " + lineRow.modelData.price
                                                        : lineRow.modelData.price
                textFormat: Text.PlainText
                color: lineRow.modelData.note.length > 0 ? Theme.mutedText : Theme.text
                font: Theme.font("titleSmall", Ui.sx)
            }
            MouseArea {
                anchors.fill: parent
                enabled: lineRow.modelData.enabled && lineRow.modelData.selectable && !dialog.vm.submitting
                onClicked: dialog.vm.toggle(lineRow.modelData.key)
            }
        }
    }

    Column {
        visible: !dialog.vm.byLine
        width: parent.width
        spacing: Ui.h(4)
        DialogField {
            id: amountField
            objectName: "refundAmountField"
            width: parent.width
            label: dialog.t.amount
            placeholderText: "$"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            enabled: !dialog.vm.submitting
            onEdited: text => dialog.vm.amountText = text
        }
        Text {
            objectName: "refundAmountError"
            visible: dialog.vm.amountError.length > 0
            text: dialog.vm.amountError
            textFormat: Text.PlainText
            color: Theme.error
            font: Theme.font("caption", Ui.sx)
        }
    }

    Flow {
        width: parent.width
        spacing: Ui.w(8)
        VoidReasonChip {
            objectName: "refundTargetOriginal"
            label: dialog.t.original
            selected: dialog.vm.target === "original"
            enabled: !dialog.vm.submitting
            onTapped: dialog.vm.target = "original"
        }
        VoidReasonChip {
            objectName: "refundTargetStoreCredit"
            label: dialog.t.storeCredit
            selected: dialog.vm.target === "store_credit"
            enabled: dialog.vm.storeCreditEnabled && !dialog.vm.submitting
            onTapped: dialog.vm.target = "store_credit"
        }
    }
    Text {
        objectName: "refundNoCustomer"
        visible: !dialog.vm.storeCreditEnabled
        width: parent.width
        wrapMode: Text.Wrap
        text: dialog.t.noCustomer
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }

    DialogField {
        objectName: "refundReasonField"
        width: parent.width
        label: ""
        placeholderText: dialog.t.reason
        enabled: !dialog.vm.submitting
        onEdited: text => dialog.vm.reasonText = text
    }

    Text {
        objectName: "refundRemaining"
        text: dialog.vm.remainingText
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Text {
        objectName: "refundNothingReason"
        visible: text.length > 0
        width: parent.width
        wrapMode: Text.Wrap
        text: dialog.vm.nothingText
        textFormat: Text.PlainText
        color: Theme.error
        font: Theme.font("bodyBold", Ui.sx)
    }
    Text {
        objectName: "refundTotal"
        visible: dialog.vm.showTotal
        text: dialog.vm.totalText
        textFormat: Text.PlainText
        color: Theme.text
        font: Theme.font("titleMedium", Ui.sx)
    }
    Text {
        objectName: "refundBlockReason"
        visible: text.length > 0
        width: parent.width
        wrapMode: Text.Wrap
        topPadding: Ui.h(4)
        text: dialog.vm.blockText
        textFormat: Text.PlainText
        color: Theme.error
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Row {
        visible: problem.text.length > 0
        width: parent.width
        spacing: Ui.w(8)
        Text {
            id: problem
            objectName: "refundPreviewProblem"
            width: parent.width - retryButton.width - Ui.w(8)
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.Wrap
            text: dialog.vm.problemText
            textFormat: Text.PlainText
            color: Theme.error
            font: Theme.font("bodyMedium", Ui.sx)
        }
        KitButton {
            id: retryButton
            objectName: "refundPayoutPreviewRetry"
            text: dialog.t.retry
            enabled: !dialog.vm.submitting
            onClicked: dialog.vm.retry()
        }
    }

    RefundPayoutChoice {
        visible: dialog.vm.showPayoutChoice
        width: parent.width
        model: dialog.vm.payoutChoice
    }

    Rectangle {
        objectName: "refundBreakdown"
        visible: dialog.vm.showBreakdown
        width: parent.width
        height: breakdownColumn.implicitHeight + Ui.h(20)
        radius: Ui.r(8)
        color: Theme.clear
        border.width: 1
        border.color: Theme.controlOutline
        Column {
            id: breakdownColumn
            x: Ui.w(12)
            y: Ui.h(10)
            width: parent.width - Ui.w(24)
            spacing: Ui.h(4)
            Text {
                text: dialog.t.breakdown
                textFormat: Text.PlainText
                color: Theme.mutedText
                font: Theme.font("labelLarge", Ui.sx)
            }
            BusyIndicator {
                visible: dialog.vm.breakdownLoading
                running: visible
                width: Ui.r(22)
                height: Ui.r(22)
            }
            Repeater {
                model: dialog.vm.breakdownLoading ? [] : dialog.vm.breakdown
                delegate: Item {
                    required property var modelData
                    width: breakdownColumn.width
                    height: Ui.h(22)
                    Text {
                        text: parent.modelData.label
                        textFormat: Text.PlainText
                        color: Theme.text
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                    Text {
                        anchors.right: parent.right
                        text: parent.modelData.amount
                        textFormat: Text.PlainText
                        color: Theme.text
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                }
            }
        }
    }

    Item {
        width: parent.width
        height: actions.height
        DialogActionsRow {
            id: actions
            width: parent.width
            secondaryLabel: dialog.t.cancel
            secondaryEnabled: !dialog.vm.submitting
            primaryLabel: dialog.vm.submitting ? "…" : dialog.t.confirm
            primaryEnabled: dialog.vm.canConfirm
            primaryDanger: true
            secondaryName: "refundCancel"
            primaryName: "refundConfirm"
            onSecondaryClicked: dialog.vm.cancel()
            onPrimaryClicked: dialog.vm.confirm()
        }
        BusyIndicator {
            objectName: "refundBusy"
            visible: dialog.vm.submitting
            running: visible
            width: Ui.r(28)
            height: Ui.r(28)
            anchors.right: parent.right
            anchors.rightMargin: Ui.w(46)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// Confirms the void of one ticket: a reason, the deposit state when one is due, and the store
// tenders to give back by hand. A tap outside does nothing while the void is being sent.
KitDialog {
    id: dialog
    objectName: "voidTicketDialog"
    required property VoidDialogViewModel vm
    // The view-model words its texts in the active language and tells of a switch.
    readonly property var t: dialog.vm.texts

    title: "⚠ " + dialog.t.title
    dismissible: !dialog.vm.submitting
    panelWidth: Math.min(Ui.w(560), parent ? parent.width - Ui.w(80) : Ui.w(560))

    Connections {
        target: dialog.vm
        function onClosed() { dialog.answer(true) }
    }
    onDismissed: dialog.vm.cancel()

    Text {
        text: dialog.t.reason
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("labelLarge", Ui.sx)
    }
    Flow {
        objectName: "voidReasonChips"
        width: parent.width
        spacing: Ui.w(8)
        Repeater {
            model: dialog.vm.reasonChips
            delegate: VoidReasonChip {
                id: reasonChip
                required property var modelData
                required property int index
                objectName: "voidReason_" + reasonChip.index
                label: reasonChip.modelData.name
                selected: reasonChip.modelData.selected
                enabled: !dialog.vm.submitting
                onTapped: dialog.vm.pickReason(reasonChip.modelData.name)
            }
        }
        VoidReasonChip {
            objectName: "voidReasonOther"
            label: dialog.t.other
            selected: dialog.vm.otherSelected
            enabled: !dialog.vm.submitting
            onTapped: dialog.vm.pickOther()
        }
    }
    DialogField {
        id: otherField
        objectName: "voidReasonText"
        visible: dialog.vm.otherSelected
        width: parent.width
        label: dialog.t.otherLabel
        placeholderText: dialog.t.otherHint
        enabled: !dialog.vm.submitting
        onEdited: text => dialog.vm.otherText = text
        onVisibleChanged: if (visible) otherField.input.forceActiveFocus()
    }
    Text {
        visible: dialog.vm.otherSelected
        width: parent.width
        horizontalAlignment: Text.AlignRight
        text: dialog.vm.otherText.length + "/80"
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("fineprint", Ui.sx)
    }
    Text {
        objectName: "voidReasonError"
        visible: dialog.vm.otherSelected && dialog.vm.reasonError
        text: dialog.t.reasonRequired
        textFormat: Text.PlainText
        color: Theme.error
        font: Theme.font("caption", Ui.sx)
    }
    Column {
        visible: dialog.vm.depositFailed
        width: parent.width
        spacing: Ui.h(6)
        Text {
            objectName: "voidDepositFailed"
            width: parent.width
            wrapMode: Text.Wrap
            text: dialog.t.depositFailed
            textFormat: Text.PlainText
            color: Theme.warning
            font: Theme.font("bodyMedium", Ui.sx)
        }
        KitButton {
            objectName: "voidDepositRetry"
            text: dialog.t.tryAgain
            onClicked: dialog.vm.retryDeposit()
        }
    }
    Repeater {
        model: dialog.vm.giveBackLines
        delegate: Text {
            id: giveBackLine
            required property var modelData
            required property int index
            objectName: "voidGiveBackLine_" + giveBackLine.index
            width: parent ? parent.width : 0
            wrapMode: Text.Wrap
            text: giveBackLine.modelData
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("titleSmall", Ui.sx)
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
            secondaryName: "voidTicketCancel"
            primaryName: "voidTicketConfirm"
            onSecondaryClicked: dialog.vm.cancel()
            onPrimaryClicked: dialog.vm.confirm()
        }
        BusyIndicator {
            objectName: "voidTicketBusy"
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

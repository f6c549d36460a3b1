pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The question before a cancellation (the reason as chips) or a no-show. The cancel question is
// dismissed by a tap outside; the no-show question only by its buttons.
KitDialog {
    id: dialog
    objectName: dialog.vm.cancelKind ? "apptCancelConfirm" : "apptNoShowConfirm"
    required property ApptStatusConfirmViewModel vm
    title: dialog.vm.title
    dismissible: dialog.vm.cancelKind
    panelWidth: Ui.w(520)
    onDismissed: dialog.vm.back()
    Connections {
        target: dialog.vm
        function onFinished(value) { dialog.answer(value) }
    }

    Text {
        objectName: "apptConfirmSummary"
        width: parent.width
        text: dialog.vm.summary
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.secondaryText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Text {
        objectName: "apptConfirmPeople"
        width: parent.width
        visible: text.length > 0
        text: dialog.vm.peopleText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.primaryText
        font: Theme.font("bodyStrong", Ui.sx)
    }
    Column {
        width: parent.width
        visible: dialog.vm.cancelKind
        spacing: Ui.h(8)
        Text {
            text: dialog.vm.reasonLabel
            textFormat: Text.PlainText
            color: Theme.primaryText
            font: Theme.font("titleSmall", Ui.sx)
        }
        Flow {
            width: parent.width
            spacing: Ui.w(8)
            Repeater {
                model: dialog.vm.reasons
                delegate: SelectableChip {
                    id: chip
                    required property string modelData
                    objectName: "cancelReason-" + modelData
                    label: chip.modelData
                    selected: dialog.vm.selected === chip.modelData
                    onTapped: dialog.vm.choose(chip.modelData)
                }
            }
            Text {
                objectName: "cancelNoReason"
                visible: dialog.vm.reasons.length === 0
                text: dialog.vm.noReasonText
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
    }
    Row {
        anchors.right: parent.right
        spacing: Ui.w(12)
        KitButton {
            objectName: "apptConfirmBack"
            text: dialog.vm.backLabel
            onClicked: dialog.vm.back()
        }
        KitButton {
            objectName: "apptConfirmYes"
            text: dialog.vm.confirmLabel
            filled: true
            danger: !dialog.vm.cancelKind
            onClicked: dialog.vm.confirm()
        }
    }
}

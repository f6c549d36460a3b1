pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The same tip shared among staff anew: one amount per person, saved only when they add up.
KitDialog {
    id: dialog
    objectName: "tipResplitDialog"
    required property TipResplitViewModel vm
    readonly property var t: dialog.vm.texts

    title: dialog.t.title
    panelWidth: Math.min(Ui.w(520), parent ? parent.width - Ui.w(80) : Ui.w(520))

    Connections {
        target: dialog.vm
        function onClosed() { dialog.answer(true) }
    }
    onDismissed: dialog.vm.cancel()

    Repeater {
        model: dialog.vm.rows
        delegate: Item {
            id: shareRow
            required property var modelData
            objectName: "tipShare_" + modelData.index
            width: parent ? parent.width : 0
            height: Ui.h(52)
            Text {
                anchors.left: parent.left
                anchors.right: amount.left
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                text: shareRow.modelData.name
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("bodyLarge", Ui.sx)
            }
            DialogField {
                id: amount
                objectName: "tipShareAmount_" + shareRow.modelData.index
                anchors.right: remove.left
                anchors.rightMargin: Ui.w(8)
                anchors.verticalCenter: parent.verticalCenter
                width: Ui.w(140)
                label: ""
                text: shareRow.modelData.amountText
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                onEdited: value => dialog.vm.setAmount(shareRow.modelData.index, value)
            }
            KitButton {
                id: remove
                objectName: "tipShareRemove_" + shareRow.modelData.index
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "✕"
                onClicked: dialog.vm.removeRow(shareRow.modelData.index)
            }
        }
    }
    Text {
        visible: dialog.vm.staffChoices.length > 0
        text: dialog.t.add
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("labelLarge", Ui.sx)
    }
    Flow {
        width: parent.width
        spacing: Ui.w(8)
        Repeater {
            model: dialog.vm.staffChoices
            delegate: VoidReasonChip {
                required property var modelData
                objectName: "tipStaff_" + modelData.staffId
                label: "+ " + modelData.name + (modelData.tag.length > 0 ? " · " + modelData.tag : "")
                onTapped: dialog.vm.addStaff(modelData.staffId)
            }
        }
    }
    Text {
        objectName: "tipResplitTotal"
        text: dialog.vm.totalText
        textFormat: Text.PlainText
        color: dialog.vm.canConfirm ? Theme.text : Theme.error
        font: Theme.font("titleMedium", Ui.sx)
    }
    DialogActionsRow {
        width: parent.width
        secondaryLabel: dialog.t.cancel
        primaryLabel: dialog.t.confirm
        primaryEnabled: dialog.vm.canConfirm
        secondaryName: "tipResplitCancel"
        primaryName: "tipResplitConfirm"
        onSecondaryClicked: dialog.vm.cancel()
        onPrimaryClicked: dialog.vm.confirm()
    }
}

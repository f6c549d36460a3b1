pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A balance adjustment: "+ Add" or "− Deduct", the amount from the keypad and a reason. OK closes
// with {amountCents (signed), reason}; Cancel or a tap outside with nothing.
KitDialog {
    id: sheet
    objectName: "adjustBalanceSheet"
    required property AdjustBalanceSheetViewModel vm
    title: Loc.tr3("Adjust Balance", "調整餘額", "调整余额")
    panelWidth: Math.min(Ui.w(480), 480 * Ui.sr)

    component SignChip: Rectangle {
        id: chip
        property string label
        property bool selected: false
        property color tone: Theme.accent
        signal tapped()
        Layout.fillWidth: true
        Layout.preferredHeight: Ui.h(44)
        radius: Ui.r(Theme.radiusMd)
        color: selected ? Theme.withAlpha(tone, 0.14) : Theme.innerControlFill
        border.width: selected ? 2 : 1
        border.color: selected ? tone : Theme.controlOutline
        Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
        Text {
            anchors.centerIn: parent
            text: chip.label
            textFormat: Text.PlainText
            color: chip.selected ? chip.tone : Theme.text
            font: Theme.font(chip.selected ? "labelStrong" : "bodyMedium", Ui.sx)
        }
        TapHandler { onTapped: chip.tapped() }
    }

    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        SignChip {
            objectName: "adjustAdd"
            label: Loc.tr3("+ Add", "+ 增加", "+ 增加")
            tone: Theme.success
            selected: sheet.vm.isAdd
            onTapped: sheet.vm.isAdd = true
        }
        SignChip {
            objectName: "adjustDeduct"
            label: Loc.tr3("− Deduct", "− 扣除", "− 扣除")
            tone: Theme.danger
            selected: !sheet.vm.isAdd
            onTapped: sheet.vm.isAdd = false
        }
    }
    Rectangle {
        objectName: "adjustAmount"
        width: parent.width
        height: Ui.h(56)
        radius: Ui.r(Theme.radiusMd)
        readonly property bool hasAmount: sheet.vm.hasAmount
        readonly property color tone: sheet.vm.isAdd ? Theme.success : Theme.danger
        color: Theme.innerControlFill
        border.width: hasAmount ? 2 : 1
        border.color: hasAmount ? tone : Theme.controlOutline
        Text {
            objectName: "adjustAmountText"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: Ui.w(Theme.spaceLg)
            text: sheet.vm.amountText
            textFormat: Text.PlainText
            color: parent.hasAmount ? parent.tone : Theme.mutedText
            font: Theme.font("titleLarge", Ui.sx)
        }
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            anchors.rightMargin: Ui.w(Theme.spaceLg)
            name: "edit"
            size: Ui.r(18)
            color: Theme.mutedText
        }
        TapHandler { onTapped: keypad.open(Loc.tr3("Adjust Balance", "調整餘額", "调整余额"), { initial: sheet.vm.keypadInitial }) }
    }
    FormFieldLabel {
        width: parent.width
        label: Loc.tr3("Reason", "原因", "原因")
        gap: 0
        GlassTextField {
            objectName: "adjustReason"
            Layout.fillWidth: true
            hintText: Loc.tr3("Reason", "原因", "原因")
            text: sheet.vm.reason
            onEdited: text => sheet.vm.reason = text
        }
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        KitButton {
            objectName: "adjustCancel"
            Layout.fillWidth: true
            text: Loc.tr3("Cancel", "取消", "取消")
            onClicked: sheet.answer(undefined)
        }
        KitButton {
            objectName: "adjustOk"
            Layout.fillWidth: true
            filled: true
            enabled: sheet.vm.canConfirm
            text: Loc.tr3("OK", "確定", "确定")
            onClicked: sheet.answer(sheet.vm.result())
        }
    }
    AmountNumpadDialog {
        id: keypad
        onFinished: value => sheet.vm.takeKeypad(value)
    }
}

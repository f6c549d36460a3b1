pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The start and the length of one line, in steps or by a picked start; "Save" answers the new
// timing, or that nothing changed.
KitDialog {
    id: dialog
    objectName: "apptLineTimingDialog"
    required property ApptLineTimingViewModel vm
    title: Loc.tr3("Edit service time", "修改服務時間", "修改服务时间")
    panelWidth: Ui.w(520)

    Text {
        width: parent.width
        text: dialog.vm.serviceName
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.text
        font: Theme.font("bodyBold", Ui.sx)
    }
    Text {
        objectName: "lineTimingRange"
        text: dialog.vm.rangeText
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    ApptStepperRow {
        label: Loc.tr3("Start time", "開始時間", "开始时间")
        value: dialog.vm.startText
        keyBase: "start"
        valueTappable: true
        onStep: minutes => dialog.vm.stepStart(minutes)
        onTapValue: dialog.vm.pickStart()
    }
    ApptStepperRow {
        label: Loc.tr3("Length", "時長", "时长")
        value: dialog.vm.lengthText
        keyBase: "length"
        onStep: minutes => dialog.vm.stepLength(minutes)
    }
    Text {
        visible: dialog.vm.extraText.length > 0
        text: dialog.vm.extraText
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
    Text {
        objectName: "lineTimingProblem"
        visible: dialog.vm.problemText.length > 0
        width: parent.width
        wrapMode: Text.Wrap
        text: dialog.vm.problemText
        textFormat: Text.PlainText
        color: Theme.error
        font: Theme.font("caption", Ui.sx)
    }
    Row {
        anchors.right: parent.right
        spacing: Ui.w(Theme.spaceSm)
        KitButton {
            objectName: "lineTimingCancel"
            text: Loc.tr3("Cancel", "取消", "取消")
            onClicked: dialog.answer(undefined)
        }
        KitButton {
            objectName: "lineTimingSave"
            filled: true
            enabled: dialog.vm.canSave
            text: Loc.tr3("Save", "儲存", "保存")
            onClicked: dialog.answer(dialog.vm.saveAnswer())
        }
    }
}

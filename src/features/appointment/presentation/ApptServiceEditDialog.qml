pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// One line of a booked appointment: its staff, its start inside the appointment and its length,
// with the primary's word on whether the staff member is free. Answers "save", "move" or nothing.
KitDialog {
    id: dialog
    objectName: "apptServiceEditDialog"
    required property ApptServiceEditViewModel vm
    title: Loc.tr3("Edit service", "修改服務", "修改服务")
    panelWidth: Ui.w(560)

    Text {
        objectName: "serviceEditName"
        width: parent.width
        text: dialog.vm.serviceTitle
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.text
        font: Theme.font("bodyBold", Ui.sx)
    }
    Text {
        objectName: "serviceEditRange"
        text: dialog.vm.rangeText
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Column {
        width: parent.width
        spacing: Ui.h(Theme.space2xs)
        Text {
            text: Loc.tr3("Staff", "技師", "技师")
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("caption", Ui.sx)
        }
        Rectangle {
            objectName: "serviceEditStaff"
            visible: dialog.vm.canChangeStaff
            width: parent.width
            height: Math.max(48, Ui.h(48))
            radius: Ui.r(Theme.radiusLg)
            color: Theme.inputFill
            Accessible.role: Accessible.Button
            Accessible.name: dialog.vm.staffFieldLabel
            Text {
                anchors.left: parent.left
                anchors.leftMargin: Ui.w(Theme.spaceMd)
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.vm.staffName
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.font("bodyMedium", Ui.sx)
            }
            AppIcon {
                anchors.right: parent.right
                anchors.rightMargin: Ui.w(Theme.spaceMd)
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron-down"
                size: Ui.r(18)
                color: Theme.mutedText
            }
            MouseArea {
                anchors.fill: parent
                onClicked: dialog.vm.pickStaff()
            }
        }
        Text {
            objectName: "serviceEditStaffReadOnly"
            visible: !dialog.vm.canChangeStaff
            text: dialog.vm.staffName
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("bodyMedium", Ui.sx)
        }
        Text {
            objectName: "serviceEditStaffLocked"
            visible: !dialog.vm.canChangeStaff
            width: parent.width
            wrapMode: Text.Wrap
            text: Loc.tr3("Checked in: the staff can't be changed here anymore.", "已報到，這裡不能再更換技師。", "已报到，这里不能再更换技师。")
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("caption", Ui.sx)
        }
    }
    ApptStepperRow {
        label: Loc.tr3("Start time", "開始時間", "开始时间")
        value: dialog.vm.startText
        keyBase: "start"
        enabled: dialog.vm.canChangeTime
        valueTappable: true
        onStep: minutes => dialog.vm.stepStart(minutes)
        onTapValue: dialog.vm.pickStart()
    }
    ApptStepperRow {
        label: Loc.tr3("Length", "時長", "时长")
        value: dialog.vm.lengthText
        keyBase: "length"
        enabled: dialog.vm.canChangeTime
        onStep: minutes => dialog.vm.stepLength(minutes)
    }
    Row {
        objectName: "serviceEditStatus"
        visible: dialog.vm.statusKind.length > 0
        spacing: Ui.w(Theme.spaceXs)
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: dialog.vm.statusKind === "free" ? "check-circle" : "block"
            size: Ui.r(18)
            color: dialog.vm.statusKind === "free" ? Theme.success : Theme.error
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: dialog.availableWidth - Ui.r(18) - Ui.w(Theme.spaceXs)
            wrapMode: Text.Wrap
            text: dialog.vm.statusText
            textFormat: Text.PlainText
            color: dialog.vm.statusKind === "free" ? Theme.success : Theme.error
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
    Flow {
        visible: dialog.vm.freeStaff.length > 0
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        Repeater {
            model: dialog.vm.freeStaff
            delegate: KitButton {
                id: free
                required property var modelData
                objectName: "serviceEditFreeStaff-" + free.modelData.id
                text: free.modelData.label
                onClicked: dialog.vm.chooseStaff(free.modelData.id)
            }
        }
    }
    Text {
        objectName: "serviceEditTimeLocked"
        visible: !dialog.vm.canChangeTime
        width: parent.width
        wrapMode: Text.Wrap
        text: Loc.tr3("Start time and length are locked while an online reschedule request is pending. You can still change the technician.",
                      "線上改期申請待處理期間，無法修改開始時間與長度；仍可更換技師。",
                      "线上改期申请待处理期间，无法修改开始时间与长度；仍可更换技师。")
        textFormat: Text.PlainText
        color: Theme.warning
        font: Theme.font("caption", Ui.sx)
    }
    Text {
        visible: dialog.vm.extraText.length > 0
        text: dialog.vm.extraText
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
    Text {
        objectName: "serviceEditAutoNote"
        visible: dialog.vm.showAutoNote
        width: parent.width
        wrapMode: Text.Wrap
        text: Loc.tr3("Saving a new time or length gives every service of this appointment its own fixed time. The other services stay where they are now.",
                      "儲存新的時間或時長後，此預約的每項服務都會改為固定時間，其他服務維持目前的位置。",
                      "保存新的时间或时长后，此预约的每项服务都会改为固定时间，其他服务维持目前的位置。")
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
    Text {
        objectName: "serviceEditProblem"
        visible: dialog.vm.problemText.length > 0
        width: parent.width
        wrapMode: Text.Wrap
        text: dialog.vm.problemText
        textFormat: Text.PlainText
        color: Theme.error
        font: Theme.font("caption", Ui.sx)
    }
    Column {
        visible: dialog.vm.moveText.length > 0
        width: parent.width
        spacing: Ui.h(Theme.space2xs)
        KitButton {
            objectName: "serviceEditMoveAppt"
            text: dialog.vm.moveText
            onClicked: dialog.answer("move")
        }
        Text {
            objectName: "serviceEditMoveApptNote"
            width: parent.width
            wrapMode: Text.Wrap
            text: Loc.tr3("Every service moves with it. Other changes in this window are not saved.",
                          "所有服務會一起移動；此視窗中的其他修改不會儲存。", "所有服务会一起移动；此窗口中的其他修改不会保存。")
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("caption", Ui.sx)
        }
    }
    Row {
        anchors.right: parent.right
        spacing: Ui.w(Theme.spaceSm)
        KitButton {
            objectName: "serviceEditCancel"
            text: Loc.tr3("Cancel", "取消", "取消")
            onClicked: dialog.answer(undefined)
        }
        KitButton {
            objectName: "serviceEditSave"
            filled: true
            enabled: dialog.vm.canSave
            text: Loc.tr3("Save", "儲存", "保存")
            onClicked: dialog.answer("save")
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Moves a waiting customer into service: the line to start and the staff of each line.
KitDialog {
    id: dialog
    required property StartServiceDialogViewModel vm
    objectName: "startServiceDialog"
    title: Loc.tr3("Start Service", "開始服務", "开始服务")
    panelWidth: Ui.w(520)
    onDismissed: vm.dismiss()
    Connections {
        target: dialog.vm
        function onFinished() { dialog.answer(true) }
    }

    Text {
        width: parent.width
        text: dialog.vm.customerName; textFormat: Text.PlainText; elide: Text.ElideRight
        color: Theme.primaryText; font: Theme.font("priceLarge", Ui.sx)
    }
    Row {
        spacing: Ui.w(6)
        AppIcon { name: "clock"; size: Ui.r(15); color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
        Text {
            objectName: "startServiceWaited"
            text: Loc.tr3("Elapsed", "已用時", "已用时") + "  " + dialog.vm.waited
            color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx)
        }
    }
    Column {
        id: rowList
        width: parent.width
        spacing: Ui.h(6)
        Repeater {
            model: dialog.vm.rows
            delegate: Column {
                id: row
                required property var modelData
                required property int index
                width: rowList.width
                spacing: Ui.h(2)
                Item {
                    width: parent.width; height: Ui.h(48)
                    Rectangle {
                        id: mark
                        visible: dialog.vm.selectable
                        width: visible ? Ui.r(18) : 0; height: Ui.r(18); radius: width / 2
                        anchors.verticalCenter: parent.verticalCenter
                        color: row.modelData.selected ? Theme.accent : Theme.clear
                        border.width: 2; border.color: row.modelData.selected ? Theme.accent : Theme.controlOutline
                    }
                    Text {
                        anchors.left: mark.right; anchors.leftMargin: mark.visible ? Ui.w(10) : 0
                        anchors.right: staffField.left; anchors.rightMargin: Ui.w(10)
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.service; textFormat: Text.PlainText; elide: Text.ElideRight
                        color: Theme.primaryText; font: Theme.font("bodyLarge", Ui.sx)
                    }
                    MouseArea {
                        anchors.left: parent.left; anchors.right: staffField.left; height: parent.height
                        enabled: dialog.vm.selectable
                        onClicked: dialog.vm.selectLine(row.modelData.lineId)
                    }
                    Rectangle {
                        id: staffField
                        objectName: "startServiceStaff-" + row.index
                        anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                        width: Ui.w(170); height: Ui.h(40); radius: Ui.r(10)
                        color: Theme.inputFill
                        border.width: 1; border.color: Theme.controlOutline
                        Text {
                            anchors.left: parent.left; anchors.leftMargin: Ui.w(12)
                            anchors.right: parent.right; anchors.rightMargin: Ui.w(12)
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.hasStaff ? row.modelData.staff : Loc.tr3("Unassigned", "未指派", "未指派")
                            textFormat: Text.PlainText; elide: Text.ElideRight
                            color: row.modelData.hasStaff ? Theme.primaryText : Theme.hintText
                            font: Theme.font("bodyCompact", Ui.sx)
                        }
                        MouseArea { anchors.fill: parent; onClicked: dialog.vm.pickStaffFor(row.modelData.lineId) }
                    }
                }
                Text {
                    visible: row.modelData.noShift
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: Loc.tr3("Assigned staff has no shift today — confirm before starting",
                                  "已指派技師今天沒有排班 — 開始前請再確認", "已指派技师今天没有排班 — 开始前请再确认")
                    color: Theme.warning; font: Theme.font("caption", Ui.sx)
                }
            }
        }
    }
    Text {
        objectName: "startServiceHint"
        visible: !dialog.vm.canStart && !dialog.vm.busy
        width: parent.width; wrapMode: Text.Wrap
        text: Loc.tr3("Select a staff member to start this service", "請選擇技師以開始此服務", "请选择技师以开始此服务")
        color: Theme.warning; font: Theme.font("bodyMedium", Ui.sx)
    }
    DialogActionsRow {
        width: parent.width
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        primaryLabel: dialog.vm.busy ? "…" : Loc.tr3("Start", "開始", "开始")
        secondaryEnabled: !dialog.vm.busy
        primaryEnabled: dialog.vm.canStart && !dialog.vm.busy
        secondaryName: "startServiceCancel"
        primaryName: "startServiceStart"
        onSecondaryClicked: { dialog.vm.dismiss() }
        onPrimaryClicked: dialog.vm.start()
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Asks before a customer is archived; closing it while the request runs ends it quietly.
CustomerDialogShell {
    id: dialog
    required property CustomerArchiveDialogViewModel vm
    objectName: "customerArchiveDialog"
    title: Loc.tr3("Archive Customer", "封存客戶", "封存客户")
    onCloseRequested: vm.close()
    Connections {
        target: dialog.vm
        function onClosed() { dialog.answer(undefined) }
    }

    CustomerSummaryStrip { width: parent.width; customer: dialog.vm.customer }
    Rectangle {
        width: parent.width
        height: warn.implicitHeight + Ui.h(24)
        radius: Ui.r(Theme.radiusMd)
        color: Theme.noticeErrorFill
        Column {
            id: warn
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: Ui.w(Theme.spaceXl); rightMargin: Ui.w(Theme.spaceXl) }
            spacing: Ui.h(Theme.space2xs)
            Text {
                text: "⚠ " + Loc.tr3("Archive this customer?", "要封存這位客戶嗎？", "要封存这位客户吗？")
                color: Theme.noticeErrorText
                font: Theme.font("bodyCompactBold", Ui.sx)
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: Loc.tr3("Archived customers won't appear in your active customer list but their data and points will be preserved.",
                              "封存後的客戶不會出現在客戶清單中，但資料與積分都會保留。",
                              "封存后的客户不会出现在客户清单中，但资料与积分都会保留。")
                color: Theme.noticeErrorText
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
    }
    Text {
        text: Loc.tr3("This action will:", "這個動作會：", "这个动作会：")
        color: Theme.text
        font: Theme.font("bodyStrong", Ui.sx)
    }
    // The line on appointments only while the appointment module is on.
    readonly property var archiveLines: [
            Loc.tr3("Remove from active customer list", "從客戶清單中移除", "从客户清单中移除"),
            Loc.tr3("Preserve all history and data", "保留所有紀錄與資料", "保留所有纪录与资料"),
            Loc.tr3("Cancel their upcoming single appointments. Group appointments are kept: their spot becomes \"Guest N\", which you can name or link to a customer later.",
                    "取消他們即將到來的單人預約。團體預約會保留，他們的位置會變成「客人 N」，之後可以填入真名或改選既有客人。",
                    "取消他们即将到来的单人预约。团体预约会保留，他们的位置会变成「客人 N」，之后可以填入真名或改选既有客人。")
        ]
    Repeater {
        model: dialog.archiveLines.slice(0, dialog.vm.appointmentsEnabled ? 3 : 2)
        Text {
            id: archiveLine
            required property string modelData
            width: parent.width
            wrapMode: Text.Wrap
            text: "•  " + archiveLine.modelData
            color: Theme.text
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
    actions: KitButton {
        objectName: "customerArchiveConfirm"
        filled: true
        danger: true
        enabled: !dialog.vm.busy
        text: Loc.tr3("Archive Customer", "封存客戶", "封存客户")
        onClicked: dialog.vm.confirm()
    }
}

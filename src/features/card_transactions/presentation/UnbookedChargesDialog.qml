pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The card charges a terminal approved that no bill records: Apply a sale to its ticket, or record
// that it was refunded on the terminal or resolved. A tap outside closes it.
KitDialog {
    id: dialog
    objectName: "unbookedChargesDialog"
    required property var vm
    title: Loc.tr3("Not booked: card charges", "未入帳的刷卡", "未入账的刷卡")
    panelWidth: Ui.w(640) + 2 * padding
    onOpened: vm.setDialogOpen(true)
    Connections {
        target: dialog.vm
        function onCloseRequested() { dialog.answer(true) }
    }

    Text {
        width: parent.width
        text: Loc.tr3("The terminal approved these, but no bill records them. Apply a sale to its ticket, or record how the money was dealt with.",
                      "刷卡機已核准這些交易，但沒有任何帳單記錄它們。可以把消費套用到原工單，或記錄這筆錢的處理方式。",
                      "刷卡机已核准这些交易，但没有任何账单记录它们。可以把消费套用到原工单，或记录这笔钱的处理方式。")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.secondaryText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    ProgressBar {
        width: parent.width
        visible: dialog.vm.listState === "loading"
        indeterminate: true
    }
    Column {
        width: parent.width
        visible: dialog.vm.listState === "failed"
        spacing: Ui.h(Theme.spaceSm)
        Text {
            width: parent.width
            text: Loc.tr3("Could not check for card charges that are not booked.", "無法檢查未入帳的刷卡。", "无法检查未入账的刷卡。")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.danger
            font: Theme.font("bodyMedium", Ui.sx)
        }
        KitButton {
            text: Loc.tr3("Try again", "再試一次", "再试一次")
            onClicked: dialog.vm.reload()
        }
    }
    Text {
        objectName: "unbookedEmpty"
        width: parent.width
        visible: dialog.vm.listState === "empty"
        text: Loc.tr3("Nothing left to review.", "已經沒有要處理的項目。", "已经没有要处理的项目。")
        textFormat: Text.PlainText
        color: Theme.text
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Flickable {
        width: parent.width
        height: Math.min(contentHeight, Ui.h(420))
        visible: dialog.vm.listState === "rows"
        contentHeight: rowsColumn.implicitHeight
        clip: true
        Column {
            id: rowsColumn
            width: parent.width
            spacing: Ui.h(Theme.spaceSm)
            Repeater {
                model: dialog.vm.rows
                delegate: Row {
                    id: chargeRow
                    required property var modelData
                    width: rowsColumn.width
                    spacing: Ui.w(Theme.spaceMd)
                    Column {
                        width: parent.width - actions.width - parent.spacing
                        spacing: Ui.h(2)
                        Text {
                            width: parent.width
                            text: chargeRow.modelData.heading
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.text
                            font: Theme.font("bodyStrong", Ui.sx)
                        }
                        Text {
                            width: parent.width
                            text: chargeRow.modelData.second
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.secondaryText
                            font: Theme.font("caption", Ui.sx)
                        }
                        Text {
                            objectName: "unbookedNote-" + chargeRow.modelData.id
                            width: parent.width
                            visible: text !== ""
                            text: chargeRow.modelData.note
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.secondaryText
                            font: Theme.font("captionStrong", Ui.sx)
                        }
                    }
                    Column {
                        id: actions
                        width: Ui.w(210)
                        spacing: Ui.h(4)
                        KitButton {
                            objectName: "unbookedApply-" + chargeRow.modelData.id
                            width: actions.width
                            visible: chargeRow.modelData.isSale
                            enabled: chargeRow.modelData.applyEnabled
                            filled: true
                            text: Loc.tr3("Apply to ticket", "套用到工單", "套用到工单")
                            onClicked: dialog.vm.apply(chargeRow.modelData.id)
                        }
                        KitButton {
                            objectName: "unbookedRefunded-" + chargeRow.modelData.id
                            width: actions.width
                            text: Loc.tr3("Refunded on terminal", "已在刷卡機退款", "已在刷卡机退款")
                            onClicked: dialog.vm.resolve(chargeRow.modelData.id, true)
                        }
                        KitButton {
                            objectName: "unbookedResolve-" + chargeRow.modelData.id
                            width: actions.width
                            text: Loc.tr3("Mark resolved", "標為已處理", "标为已处理")
                            onClicked: dialog.vm.resolve(chargeRow.modelData.id, false)
                        }
                    }
                }
            }
        }
    }
    KitButton {
        objectName: "unbookedClose"
        anchors.right: parent.right
        text: Loc.tr3("Close", "關閉", "关闭")
        onClicked: dialog.answer(false)
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The card payments of this device the main device has no record of: each to be checked on the
// terminal or merchant portal, sent to the owner queue, or cleared by a manager.
KitDialog {
    id: dialog
    objectName: "unrecordedCardOpsDialog"
    required property var vm
    title: Loc.tr3("Card payments not recorded", "未記錄的刷卡", "未记录的刷卡")
    panelWidth: Ui.w(520) + 2 * padding

    Text {
        width: parent.width
        text: Loc.tr3("These went through on the card terminal, but the main device has no record of them. Check each one on the terminal or merchant portal and record or refund it there. Then a manager clears it here.",
                      "以下款項已在刷卡機上成功，但主機沒有任何記錄。請逐筆到刷卡機或商戶後台確認，並在那裡補記或退款，之後由經理在這裡清除。",
                      "以下款项已在刷卡机上成功，但主机没有任何记录。请逐笔到刷卡机或商户后台确认，并在那里补记或退款，之后由经理在这里清除。")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.secondaryText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Column {
        id: rowsColumn
        width: parent.width
        spacing: Ui.h(Theme.spaceSm)
        Repeater {
            model: dialog.vm ? dialog.vm.rows : []
            delegate: Row {
                id: opRow
                required property var modelData
                required property int index
                width: rowsColumn.width
                spacing: Ui.w(Theme.spaceMd)
                Column {
                    width: parent.width - actions.width - parent.spacing
                    spacing: Ui.h(2)
                    Text {
                        width: parent.width
                        text: opRow.modelData.heading
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.text
                        font: Theme.font("bodyStrong", Ui.sx)
                    }
                    Text {
                        width: parent.width
                        visible: text !== ""
                        text: opRow.modelData.status
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.secondaryText
                        font: Theme.font("caption", Ui.sx)
                    }
                }
                Column {
                    id: actions
                    width: Ui.w(170)
                    spacing: Ui.h(4)
                    KitButton {
                        objectName: "unrecordedCardSend-" + opRow.modelData.reference
                        width: actions.width
                        visible: opRow.modelData.sendable
                        text: Loc.tr3("Send to owner queue", "送到店主佇列", "送到店主队列")
                        onClicked: dialog.vm.send(opRow.index)
                    }
                    KitButton {
                        objectName: "unrecordedCardClear-" + opRow.modelData.reference
                        width: actions.width
                        text: Loc.tr3("Manager: clear", "經理：清除", "经理：清除")
                        onClicked: dialog.vm.clear(opRow.index)
                    }
                }
            }
        }
    }
    KitButton {
        objectName: "unrecordedCardClose"
        anchors.right: parent.right
        text: Loc.tr3("Close", "關閉", "关闭")
        onClicked: dialog.answer(false)
    }
}

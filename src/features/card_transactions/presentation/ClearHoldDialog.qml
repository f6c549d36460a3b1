import QtQuick
import Glimmerpad

// The manager's attestation before a stale card refund hold is cleared. `finished(true)` for
// "Clear hold", false for "Cancel"; a tap outside answers nothing (dismissed).
KitDialog {
    id: dialog
    objectName: "clearHoldDialog"
    property string holdMessage
    property string saleReference
    property bool attested: false
    signal finished(bool clear)
    title: Loc.tr3("Clear the card refund hold?", "要清除這筆刷卡退款鎖定嗎？", "要清除这笔刷卡退款锁定吗？")
    onOpened: attested = false

    Text {
        width: parent.width
        text: dialog.holdMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font: Theme.font("bodyLarge", Ui.sx)
    }
    Text {
        objectName: "clearHoldWarning"
        width: parent.width
        text: Loc.clearHoldWarning(dialog.saleReference)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.warning
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Item {
        objectName: "clearHoldAttest"
        width: parent.width
        height: Math.max(Ui.h(48), attestText.implicitHeight)
        AppIcon {
            id: box
            anchors.verticalCenter: parent.verticalCenter
            name: dialog.attested ? "checkbox-on" : "checkbox-off"
            color: dialog.attested ? Theme.accent : Theme.mutedText
            size: Ui.r(22)
        }
        Text {
            id: attestText
            anchors.left: box.right
            anchors.leftMargin: Ui.w(10)
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: Loc.tr3("I checked the terminal batch and there is no refund or void for this sale",
                          "我已核對刷卡機批次，這筆交易沒有任何退款或作廢", "我已核对刷卡机批次，这笔交易没有任何退款或作废")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font: Theme.font("bodyMedium", Ui.sx)
        }
        MouseArea { anchors.fill: parent; onClicked: dialog.attested = !dialog.attested }
        Accessible.role: Accessible.CheckBox
        Accessible.checked: dialog.attested
    }
    DialogActionsRow {
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        primaryLabel: Loc.tr3("Clear hold", "清除鎖定", "清除锁定")
        primaryEnabled: dialog.attested
        secondaryName: "clearHoldCancel"
        primaryName: "clearHoldConfirm"
        onSecondaryClicked: { dialog.answer(false); dialog.finished(false) }
        onPrimaryClicked: { dialog.answer(true); dialog.finished(true) }
    }
}

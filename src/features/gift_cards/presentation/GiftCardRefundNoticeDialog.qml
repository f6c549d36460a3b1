pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// What this device knows of a card refund it has not recorded: the choice offered on a later press
// ("choice": Cancel, Discard this record when allowed, and the record button when given; answers
// "cancel", "discard" or "record"), or the notice after a booking failed once the terminal had
// refunded ("failed": Discard this record when allowed, and OK; answers true only for discarding).
KitDialog {
    id: dialog
    objectName: "giftCardRefundNotice"
    property string mode: "choice"
    property string message
    property bool discardAllowed: false
    property string recordLabel
    title: mode === "choice" ? Loc.tr3("Refund purchase", "退還購買", "退还购买") : ""
    dismissible: false
    panelWidth: Math.min(Ui.w(520), 520 * Ui.sr)

    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceMd)
        AppIcon {
            Layout.alignment: Qt.AlignTop
            name: dialog.mode === "choice" ? "clock" : "error"
            size: Ui.r(24)
            color: dialog.mode === "choice" ? Theme.warning : Theme.danger
        }
        Text {
            objectName: "giftCardRefundNoticeText"
            Layout.fillWidth: true
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "giftCardRefundNoticeCancel"
            visible: dialog.mode === "choice"
            text: Loc.tr3("Cancel", "取消", "取消")
            onClicked: dialog.answer("cancel")
        }
        KitButton {
            objectName: "giftCardRefundNoticeDiscard"
            visible: dialog.discardAllowed
            danger: true
            text: Loc.tr3("Discard this record", "捨棄此紀錄", "舍弃此记录")
            onClicked: dialog.answer(dialog.mode === "choice" ? "discard" : true)
        }
        KitButton {
            objectName: "giftCardRefundNoticeRecord"
            visible: dialog.mode === "choice" && dialog.recordLabel.length > 0
            filled: true
            text: dialog.recordLabel
            onClicked: dialog.answer("record")
        }
        KitButton {
            objectName: "giftCardRefundNoticeOk"
            visible: dialog.mode === "failed"
            filled: true
            text: Loc.tr3("OK", "確定", "确定")
            onClicked: dialog.answer(false)
        }
    }
}

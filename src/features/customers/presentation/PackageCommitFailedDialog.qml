import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A package refund or void the terminal paid out and the primary did not book: "OK", and "Discard
// this record" where the refusal leaves nothing to book again. Answers true for the discard.
KitDialog {
    id: dialog
    objectName: "packageCommitFailed"
    property string text
    property bool canDiscard: false
    dismissible: false
    panelWidth: Ui.w(520)
    AppIcon { name: "error"; color: Theme.error; size: Ui.r(32) }
    Text {
        objectName: "packageCommitFailedText"
        width: parent.width
        text: dialog.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font: Theme.font("bodyLarge", Ui.sx)
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "packageCommitFailedDiscard"
            visible: dialog.canDiscard
            border.width: 0
            text: Loc.tr3("Discard this record", "刪除這筆紀錄", "删除这笔纪录")
            onClicked: dialog.answer(true)
        }
        KitButton {
            objectName: "packageCommitFailedOk"
            filled: true
            Layout.minimumWidth: Ui.w(120)
            text: Loc.tr3("OK", "確認", "确认")
            onClicked: dialog.answer(false)
        }
    }
}

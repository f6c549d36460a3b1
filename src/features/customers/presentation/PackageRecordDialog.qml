import QtQuick
import QtQuick.Layouts
import Glimmerpad

// A package's card refund that this device has not booked yet: Cancel, "Discard this record" (when
// offered) and the record button (when given). Answers "cancel", "discard" or "record".
KitDialog {
    id: dialog
    objectName: "packageRecordDialog"
    property string text
    property bool canDiscard: false
    property string recordLabel
    dismissible: false
    panelWidth: Ui.w(540)
    AppIcon { name: "clock"; color: Theme.accent; size: Ui.r(28) }
    Text {
        objectName: "packageRecordText"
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
            objectName: "packageRecordCancel"
            border.width: 0
            text: Loc.tr3("Cancel", "取消", "取消")
            onClicked: dialog.answer("cancel")
        }
        KitButton {
            objectName: "packageRecordDiscard"
            visible: dialog.canDiscard
            danger: true
            text: Loc.tr3("Discard this record", "刪除這筆紀錄", "删除这笔纪录")
            onClicked: dialog.answer("discard")
        }
        KitButton {
            objectName: "packageRecordRecord"
            visible: dialog.recordLabel.length > 0
            filled: true
            text: dialog.recordLabel
            onClicked: dialog.answer("record")
        }
    }
}

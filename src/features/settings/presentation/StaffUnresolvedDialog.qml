pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// After a deactivation: the member's future appointments that nobody else could take, one line each.
KitDialog {
    id: dialog
    objectName: "staffUnresolvedDialog"
    property string message
    property var lines: []
    title: Loc.tr3("Some appointments need attention", "有預約需要人工處理", "有预约需要人工处理")
    panelWidth: Math.min(Ui.w(480), 480 * Ui.sr)

    Text {
        width: parent.width
        text: dialog.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Repeater {
        model: dialog.lines
        delegate: Text {
            id: line
            required property var modelData
            required property int index
            objectName: "staffUnresolvedLine_" + line.index
            width: dialog.availableWidth
            text: line.modelData
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
    KitButton {
        objectName: "staffUnresolvedOk"
        anchors.right: parent.right
        filled: true
        text: Loc.tr3("Got it", "知道了", "知道了")
        onClicked: dialog.answer(true)
    }
}

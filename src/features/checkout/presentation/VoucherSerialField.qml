import QtQuick
import QtQuick.Controls
import Glimmerpad

// The serial of a gift certificate as printed on it: a required field whose input keeps only
// canonical capitals, digits, "_" and "-" (at most 32), with the refusal shown under it.
Column {
    id: field
    property string fieldName: "voucherSerialField"
    property alias text: input.text
    property alias input: input
    property string errorText
    property string label: Loc.tr3("Serial number", "序號", "序号")
    signal edited(string text)
    signal submitted()
    spacing: Ui.h(Theme.space2xs)

    Row {
        spacing: 0
        Text {
            text: field.label
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("labelLarge", Ui.sx)
        }
        Text {
            text: " *"
            color: Theme.error
            font: Theme.font("labelLarge", Ui.sx)
        }
    }
    TextField {
        id: input
        objectName: field.fieldName
        width: parent.width
        focus: true
        color: Theme.text
        placeholderText: Loc.tr3("As printed on the Gift Certificate", "依服務券上印的號碼輸入", "按服务券上印的号码输入")
        placeholderTextColor: Theme.hintText
        font: Theme.font("bodyLarge", Ui.sx)
        implicitHeight: Ui.h(48)
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhPreferUppercase
        Component.onCompleted: forceActiveFocus()
        onTextEdited: {
            const r = VoucherSerialFormat.filter(text, cursorPosition, inputMethodComposing)
            if (r.text !== text) {
                text = r.text
                cursorPosition = r.caret
            }
            field.edited(text)
        }
        onAccepted: field.submitted()
        background: Rectangle {
            radius: Ui.r(Theme.radiusLg)
            color: Theme.inputFill
            border.width: input.activeFocus ? 2 : 1
            border.color: field.errorText.length > 0 ? Theme.error : (input.activeFocus ? Theme.accent : Theme.controlOutline)
        }
    }
    Text {
        objectName: field.fieldName + "Error"
        width: parent.width
        visible: field.errorText.length > 0
        text: field.errorText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.error
        font: Theme.font("bodyMedium", Ui.sx)
    }
}

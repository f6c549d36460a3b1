import QtQuick
import QtQuick.Layouts
import Glimmerpad

// "Refund by": card, cash and the store's own payment types, two to a row when there is room.
Column {
    id: choice
    objectName: "refundPayoutChoice"
    required property RefundPayoutChoiceModel model
    readonly property bool twoUp: width >= 420
    spacing: Ui.h(8)

    Text {
        text: { Loc.localeName; return choice.model.heading }
        textFormat: Text.PlainText
        color: Theme.text
        font: Theme.font("titleMedium", Ui.sx)
    }
    GridLayout {
        width: parent.width
        columns: choice.twoUp ? 2 : 1
        columnSpacing: Ui.w(8)
        rowSpacing: Ui.h(8)
        Repeater {
            model: { Loc.localeName; return choice.model.options }
            delegate: OptionRow {
                required property var modelData
                objectName: modelData.key
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                label: modelData.label
                explanation: modelData.explanation
                selected: modelData.selected
                enabled: modelData.enabled
                onTapped: choice.model.pick(modelData.method)
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// "Refund by": card, cash and the store's own payment types, two to a row when there is room.
Column {
    id: choice
    objectName: "refundPayoutChoice"
    required property RefundPayoutChoiceModel model
    readonly property bool twoUp: width >= 420
    spacing: Ui.h(8)

    Text {
        text: choice.model.heading
        textFormat: Text.PlainText
        color: Theme.text
        font: Theme.font("titleMedium", Ui.sx)
    }
    // A positioner, not a GridLayout: the options are made anew on every change (a pick, the
    // language), and Qt 6.4's grid layout engine can still hold a destroyed option while it arranges.
    Grid {
        id: grid
        width: parent.width
        columns: choice.twoUp ? 2 : 1
        columnSpacing: Ui.w(8)
        rowSpacing: Ui.h(8)
        readonly property real cellWidth: (width - (columns - 1) * columnSpacing) / columns
        Repeater {
            model: choice.model.options
            delegate: OptionRow {
                required property var modelData
                objectName: modelData.key
                width: grid.cellWidth
                label: modelData.label
                explanation: modelData.explanation
                selected: modelData.selected
                enabled: modelData.enabled
                onTapped: choice.model.pick(modelData.method)
            }
        }
    }
}

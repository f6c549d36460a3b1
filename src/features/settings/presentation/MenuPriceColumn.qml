import QtQuick
import Glimmerpad

// The price of a catalogue row, bold and right-aligned in the colour.
Text {
    id: price
    property color tone: Theme.menuServiceAccent

    horizontalAlignment: Text.AlignRight
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    color: tone
    font: Theme.font("priceLarge", Ui.sx)
}

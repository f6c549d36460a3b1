import QtQuick
import Glimmerpad

// Text in one of the theme's named styles ("bodyMedium", "titleLarge", …), in the theme's text colour
// unless given another. Plain text unless `rich` asks for markup: text from a customer or a server is
// never read as markup by accident.
Text {
    id: kitText
    property string textStyle: "bodyMedium"
    property bool rich: false
    textFormat: rich ? Text.StyledText : Text.PlainText
    color: Theme.text
    font: Theme.font(textStyle, Ui.sx)
}

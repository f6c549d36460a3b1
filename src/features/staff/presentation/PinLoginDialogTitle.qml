import QtQuick
import Glimmerpad

Text {
    width: parent ? parent.width : implicitWidth
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    color: Theme.signInTitle
    font: Theme.font("sheetTitle", Ui.sx)
}

import QtQuick
import Glimmerpad

Text {
    width: parent ? parent.width : implicitWidth
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    color: Theme.signInBody
    lineHeight: 1.2
    font: Theme.font("bodyCompact", Ui.sx)
}

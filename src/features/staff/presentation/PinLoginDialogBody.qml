import QtQuick
import Glimmerpad

Text {
    width: parent ? parent.width : implicitWidth
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    color: "#4A4857"
    lineHeight: 1.2
    font.family: Theme.sansFamily
    font.pixelSize: Ui.font(14)
}

import QtQuick
import Glimmerpad

Text {
    width: parent ? parent.width : implicitWidth
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    color: "#D1584F"
    font.family: Theme.sansFamily
    font.pixelSize: Ui.font(13)
}

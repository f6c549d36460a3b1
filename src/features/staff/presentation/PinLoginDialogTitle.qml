import QtQuick
import Glimmerpad

Text {
    width: parent ? parent.width : implicitWidth
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    color: "#1C1B22"
    font.family: Theme.sansFamily
    font.pixelSize: Ui.font(20)
    font.weight: Font.Bold
}

import QtQuick
import Glimmerpad

// A centred icon and message in place of an empty list.
Item {
    id: empty
    property string message
    property string icon: "⌛"
    Column {
        anchors.centerIn: parent
        spacing: Ui.h(6)
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: empty.icon
            color: Qt.rgba(Theme.mutedText.r, Theme.mutedText.g, Theme.mutedText.b, 0.55)
            font.pixelSize: Ui.font(24)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: empty.message
            color: Theme.mutedText
            font.pixelSize: Ui.font(13); font.family: Theme.sansFamily
        }
    }
}

import QtQuick
import Glimmerpad

// A centred icon and message in place of an empty list.
Item {
    id: empty
    property string message
    property string icon: "clock"
    Column {
        anchors.centerIn: parent
        spacing: Ui.h(6)
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: empty.icon
            size: Ui.r(26)
            color: Theme.withAlpha(Theme.mutedText, 0.55)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: empty.message
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
}

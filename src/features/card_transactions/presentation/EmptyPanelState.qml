import QtQuick
import Glimmerpad

// An icon, a title and a message, centred: an empty list or panel.
Item {
    id: empty
    property string icon
    property string title
    property string message
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight + 2 * Ui.h(32)

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width, Ui.w(360))
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: empty.icon
            size: Ui.r(40)
            color: Theme.mutedText
        }
        Item { width: 1; height: Ui.h(16) }
        Text {
            objectName: "emptyPanelTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: empty.title
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("labelStrong", Ui.sx)
        }
        Item { width: 1; height: Ui.h(4) }
        Text {
            objectName: "emptyPanelMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: empty.message
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One banner line above the card journal: the message in its colour, taking the free width, then
// the action at the right.
RowLayout {
    id: line
    property string message
    property color color: Theme.text
    default property alias action: actionPlace.data
    spacing: Ui.w(Theme.spaceMd)

    Text {
        Layout.fillWidth: true
        text: line.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: line.color
        font: Theme.font("captionStrong", Ui.sx)
    }
    Item {
        id: actionPlace
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }
}

import QtQuick
import Glimmerpad

// A section's title line: its icon and the title upper-cased in small widely spaced capitals.
Row {
    id: title
    property string icon
    property string text
    spacing: Ui.w(8)
    AppIcon { anchors.verticalCenter: parent.verticalCenter; name: title.icon; size: Ui.r(16); color: Theme.mutedText }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: title.text.toUpperCase(); textFormat: Text.PlainText
        color: Theme.mutedText; font: Theme.font("captionSpaced", Ui.sx)
    }
}

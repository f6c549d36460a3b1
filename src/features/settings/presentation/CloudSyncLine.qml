import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One line of the cloud sync card, shown while it has a text.
KitText {
    Layout.fillWidth: true
    visible: text.length > 0
    wrapMode: Text.WordWrap
    textStyle: "bodyMedium"
    color: Theme.mutedText
}

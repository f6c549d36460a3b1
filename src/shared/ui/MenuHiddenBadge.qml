import QtQuick
import Glimmerpad

// The mark of a deactivated item: an outlined grey chip with a crossed-out eye and the text.
Rectangle {
    id: badge
    property string text

    implicitWidth: content.implicitWidth + Ui.w(14)
    implicitHeight: Math.max(Ui.h(22), content.implicitHeight + Ui.h(6))
    radius: Ui.r(Theme.radiusSm)
    color: Theme.clear
    border.width: 1
    border.color: Theme.withAlpha(Theme.text, 0.30)
    Row {
        id: content
        anchors.centerIn: parent
        spacing: Ui.w(Theme.space2xs)
        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "eye-off"; size: Ui.r(13); strokeWidth: 2.2; color: Theme.withAlpha(Theme.text, 0.60) }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: badge.text
            textFormat: Text.PlainText
            color: Theme.withAlpha(Theme.text, 0.60)
            font: Theme.font("captionStrong", Ui.sx)
        }
    }
}

import QtQuick
import Glimmerpad

// A small chip of one fact of a row (duration, commission, extra time): the icon and the text in
// the colour on a light tint of it.
Rectangle {
    id: chip
    property string iconName
    property string text
    property color tone: Theme.menuServiceAccent

    implicitWidth: content.implicitWidth + Ui.w(14)
    implicitHeight: Math.max(Ui.h(22), content.implicitHeight + Ui.h(6))
    radius: Ui.r(Theme.radiusSm)
    color: Theme.withAlpha(tone, 0.10)
    Row {
        id: content
        anchors.centerIn: parent
        spacing: Ui.w(Theme.space2xs)
        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: chip.iconName; size: Ui.r(13); strokeWidth: 2.2; color: chip.tone }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            textFormat: Text.PlainText
            color: chip.tone
            font: Theme.font("captionStrong", Ui.sx)
        }
    }
}

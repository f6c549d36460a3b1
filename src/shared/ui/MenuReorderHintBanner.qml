import QtQuick
import Glimmerpad

// The hint of reorder mode: a banner tinted with the accent, a reorder icon and the text.
Rectangle {
    id: banner
    property string text
    implicitWidth: row.implicitWidth + Ui.w(24)
    implicitHeight: Math.max(Ui.h(40), row.implicitHeight + Ui.h(16))
    radius: Ui.r(Theme.radiusMd)
    color: Theme.withAlpha(Theme.accent, 0.10)
    Row {
        id: row
        anchors.left: parent.left
        anchors.leftMargin: Ui.w(12)
        anchors.right: parent.right
        anchors.rightMargin: Ui.w(12)
        anchors.verticalCenter: parent.verticalCenter
        spacing: Ui.w(Theme.spaceXs)
        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "reorder"; size: Ui.r(18); color: Theme.accent }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - Ui.r(18) - parent.spacing
            text: banner.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.accent
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
}

import QtQuick
import Glimmerpad

// A visit's status in green: a dot and the text on one line.
Rectangle {
    id: chip
    property string text
    implicitWidth: Math.min(Ui.w(106), chipRow.implicitWidth + Ui.w(16))
    width: implicitWidth
    height: Ui.h(24)
    radius: height / 2
    color: Theme.softSuccessFill
    Row {
        id: chipRow
        anchors.verticalCenter: parent.verticalCenter
        x: Ui.w(8)
        spacing: Ui.w(Theme.space2xs)
        Rectangle { anchors.verticalCenter: parent.verticalCenter; width: Ui.r(8); height: width; radius: width / 2; color: Theme.success }
        Text { anchors.verticalCenter: parent.verticalCenter; width: Math.min(implicitWidth, Ui.w(106 - 16) - Ui.r(8) - parent.spacing); elide: Text.ElideRight; text: chip.text; color: Theme.success; font: Theme.font("chipStrong", Ui.sx) }
    }
}

import QtQuick
import Glimmerpad

// The "VIP" pill shown next to a customer's name.
Rectangle {
    id: badge
    objectName: "vipBadge"
    property string label: Loc.vipLabel
    implicitWidth: text.implicitWidth + Ui.w(8) * 2
    implicitHeight: text.implicitHeight + Ui.h(2) * 2
    radius: height / 2
    color: Theme.accent
    Text {
        id: text
        anchors.centerIn: parent
        text: badge.label
        textFormat: Text.PlainText
        color: Theme.onPrimary
        font: Theme.font("vipLabel", Ui.sx)
    }
}

import QtQuick
import Glimmerpad

// A certificate's status as a small rounded label: green once redeemed, red when void (voided and
// refunded alike), amber otherwise.
Rectangle {
    id: chip
    property string status
    property bool refunded: false
    property string label
    readonly property color tone: status === "redeemed" ? Theme.success : (status === "void" ? Theme.error : Theme.warning)
    implicitWidth: text.implicitWidth + Ui.w(16)
    implicitHeight: text.implicitHeight + Ui.h(6)
    radius: height / 2
    color: Theme.withAlpha(tone, 0.16)
    border.width: 1
    border.color: Theme.withAlpha(tone, 0.5)
    Text {
        id: text
        anchors.centerIn: parent
        text: chip.label
        textFormat: Text.PlainText
        color: chip.tone
        font: Theme.font("captionStrong", Ui.sx)
    }
}

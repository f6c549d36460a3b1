import QtQuick
import Glimmerpad

// "Settled" in green or "Unsettled" in amber, on a rounded tint of the same colour.
Rectangle {
    id: pill
    property bool settled: false
    property string label
    readonly property color tone: settled ? Theme.success : Theme.warning
    implicitWidth: text.implicitWidth + Ui.w(16)
    implicitHeight: text.implicitHeight + Ui.h(6)
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: Theme.withAlpha(tone, 0.12)
    border.width: 1
    border.color: Theme.withAlpha(tone, 0.45)
    Text {
        id: text
        anchors.centerIn: parent
        text: pill.label
        textFormat: Text.PlainText
        color: pill.tone
        font: Theme.font("bodyBold", Ui.sx * 0.9)
    }
}

import QtQuick
import QtQuick.Controls
import Glimmerpad

// The shape of the deposit badge and pill: a text in a colour over 12 % of it, a 45 % border.
Rectangle {
    id: pill
    property string text
    property color tone: Theme.accent
    property bool compact: false
    property string tooltip: ""
    implicitWidth: label.implicitWidth + (compact ? Ui.w(12) : Ui.w(20))
    implicitHeight: label.implicitHeight + (compact ? Ui.h(4) : Ui.h(8))
    radius: Ui.r(Theme.radius3xl)
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
    border.width: 1
    border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.45)
    ToolTip.visible: tooltip.length > 0 && hover.containsMouse
    ToolTip.text: tooltip
    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, pill.width - (pill.compact ? Ui.w(12) : Ui.w(20)))
        text: pill.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        color: pill.tone
        font: Theme.font(pill.compact ? "chipStrong" : "bodyStrong", Ui.sx)
    }
    MouseArea { id: hover; anchors.fill: parent; hoverEnabled: pill.tooltip.length > 0; acceptedButtons: Qt.NoButton }
}

import QtQuick
import QtQuick.Controls
import Glimmerpad

// One decision of a request row, 48 high: filled in the primary colour, or outlined in its ink.
// While busy a small ring replaces the label; disabled, a tap does nothing.
Rectangle {
    id: button
    property string label
    property bool filled: false
    property bool busy: false
    property color ink: Theme.primaryText
    property color outline: Theme.border
    signal tapped()

    implicitHeight: Ui.h(48)
    radius: Ui.r(10)
    opacity: button.enabled ? 1 : 0.55
    color: button.filled ? ApptLook.primaryFill : Theme.clear
    border.width: button.filled ? 0 : 1
    border.color: button.outline

    Text {
        anchors.centerIn: parent
        width: parent.width - Ui.w(12)
        visible: !button.busy
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: button.label
        textFormat: Text.PlainText
        color: button.filled ? ApptLook.primaryInk : button.ink
        font: Theme.font("filledButton", Ui.sx)
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: button.busy
        running: button.busy
        width: Ui.r(22)
        height: Ui.r(22)
    }
    MouseArea {
        anchors.fill: parent
        enabled: button.enabled
        onClicked: button.tapped()
    }
}

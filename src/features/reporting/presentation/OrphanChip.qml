import QtQuick
import QtQuick.Controls
import Glimmerpad

// A small red mark beside a refund whose sale lies outside the period; its tooltip, when given,
// shows on hover or a long press.
Rectangle {
    id: chip
    property string label
    property string tooltip
    objectName: "orphanChip"
    implicitWidth: chipText.implicitWidth + Ui.w(12)
    implicitHeight: chipText.implicitHeight + Ui.h(4)
    width: implicitWidth
    height: implicitHeight
    radius: Ui.r(4)
    color: Theme.withAlpha(Theme.reportNegative, 0.15)

    Text {
        id: chipText
        anchors.centerIn: parent
        text: chip.label
        textFormat: Text.PlainText
        color: Theme.reportNegative
        font: Theme.font("overline", Ui.sx)
    }
    MouseArea {
        id: chipArea
        anchors.fill: parent
        enabled: chip.tooltip.length > 0
        hoverEnabled: true
        property bool held: false
        onPressAndHold: held = true
        onReleased: held = false
    }
    ToolTip.visible: chip.tooltip.length > 0 && (chipArea.containsMouse || chipArea.held)
    ToolTip.text: chip.tooltip
}

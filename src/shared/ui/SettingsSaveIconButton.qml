import QtQuick
import QtQuick.Controls
import Glimmerpad

// The save button of a page header: a square in the accent colour with the tooltip on hover or a
// long press. A tap ends text editing first (so the value being typed counts), then runs
// `activated`. While `saving` a small spinner replaces the icon and taps do nothing.
Rectangle {
    id: button
    property string tooltip
    property bool saving: false
    signal activated()

    implicitWidth: Ui.r(48)
    implicitHeight: Ui.r(48)
    radius: Ui.r(Theme.radiusMd)
    color: area.pressed && !saving ? Qt.darker(Theme.accent, 1.12) : Theme.accent

    AppIcon {
        objectName: "settingsSaveIcon"
        anchors.centerIn: parent
        visible: !button.saving
        name: "save"
        size: Ui.r(22)
        color: Theme.onPrimary
    }
    BusyIndicator {
        objectName: "settingsSaveSpinner"
        anchors.centerIn: parent
        visible: button.saving
        running: visible
        width: Ui.r(26)
        height: Ui.r(26)
    }
    MouseArea {
        id: area
        objectName: "settingsSaveArea"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: if (!button.saving) { TextEditing.endTextEditing(); button.activated() }
    }
    ToolTip.visible: (area.containsMouse || longPressed) && tooltip.length > 0
    ToolTip.text: tooltip
    property bool longPressed: false
    Connections {
        target: area
        function onPressAndHold() { button.longPressed = true }
        function onReleased() { button.longPressed = false }
    }
}

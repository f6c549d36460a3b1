import QtQuick
import Glimmerpad

// A translucent pressable tile: clipped to its radius, highlighted while pressed, and scaled to
// `pressedScale` while pressed (180 ms, ease-out cubic). A tap runs `tapped`.
Item {
    id: tile
    property real radius: Ui.r(Theme.radiusXl)
    property real pressedScale: 0.96
    property real blurStrength: 0
    property int pressDuration: 180
    property color fillColor: Theme.translucentCardFill
    property color outlineColor: Theme.cardOutline
    property color highlightColor: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.10)
    readonly property bool pressed: pressedFlag
    property bool pressedFlag: false
    default property alias content: inner.data
    signal tapped()

    // Highlight on / off, as the pointer goes down and up; the flag changes only when it must.
    function setHighlight(on) {
        if (pressedFlag !== on)
            pressedFlag = on
    }

    scale: pressedFlag ? pressedScale : 1
    Behavior on scale { enabled: Theme.animateChanges; NumberAnimation { duration: tile.pressDuration; easing.type: Easing.OutCubic } }

    Rectangle {
        anchors.fill: parent
        radius: tile.radius
        color: tile.fillColor
        border.width: 1
        border.color: tile.outlineColor
    }
    Rectangle {
        anchors.fill: parent
        radius: tile.radius
        color: tile.highlightColor
        visible: tile.pressedFlag
    }
    Item {
        id: inner
        anchors.fill: parent
        clip: true
    }
    MouseArea {
        anchors.fill: parent
        onPressed: tile.setHighlight(true)
        onReleased: tile.setHighlight(false)
        onCanceled: tile.setHighlight(false)
        onClicked: tile.tapped()
    }
}

import QtQuick
import Glimmerpad

// A loading placeholder: a box with a light band of the accent colour sweeping from left to
// right once every 1200 ms for as long as it lives.
Rectangle {
    id: skeleton
    objectName: "skeleton"
    property real cornerRadius: 4
    property real phase

    radius: Ui.r(cornerRadius)
    clip: true
    NumberAnimation on phase { from: 0; to: 1; duration: 1200; loops: Animation.Infinite; running: skeleton.visible && Theme.animateChanges }

    readonly property color base: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.04)
    readonly property color bright: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
    // The gradient begins at horizontal alignment 2v - 1 and ends at 2v (-1 and 1 being the
    // edges), which is the fraction v to v + 0.5 of the width; beyond its ends the end colour
    // holds.
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: Math.min(1, skeleton.phase); color: skeleton.base }
        GradientStop { position: Math.min(1, skeleton.phase + 0.25); color: skeleton.phase + 0.25 <= 1 ? skeleton.bright : skeleton.base }
        GradientStop { position: Math.min(1, skeleton.phase + 0.5); color: skeleton.base }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Four pulsing cards while the list loads.
Column {
    id: skeletons
    objectName: "ticketSkeletonList"
    spacing: Ui.h(8)
    property real pulse
    SequentialAnimation on pulse {
        loops: Animation.Infinite
        running: skeletons.visible && Theme.animateChanges
        NumberAnimation { from: 0; to: 1; duration: 1200; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 1; to: 0; duration: 1200; easing.type: Easing.InOutQuad }
    }
    // A shape that pulses from one theme colour to another: the second laid over the first.
    component Bone: Rectangle {
        id: bone
        property bool secondary: false
        // The list's pulse, 0 to 1.
        required property real pulse
        radius: Ui.r(4)
        color: secondary ? Theme.divider : Theme.raisedFill
        Rectangle {
            anchors.fill: parent
            radius: bone.radius
            color: bone.secondary ? Theme.mutedText : Theme.divider
            opacity: bone.secondary ? bone.pulse * 0.3 : bone.pulse
        }
    }
    Repeater {
        model: 4
        Rectangle {
            width: skeletons.width; height: Ui.h(92); radius: Ui.r(12)
            color: Theme.cardSurface
            border.width: 1; border.color: Theme.cardOutline
            clip: true
            Bone { width: Ui.w(3); height: parent.height; radius: 0; pulse: skeletons.pulse }
            Bone { x: Ui.w(15); y: Ui.h(12); width: Ui.w(34); height: width; radius: width / 2; pulse: skeletons.pulse }
            Bone { x: Ui.w(58); y: Ui.h(14); width: Ui.w(100); height: Ui.h(11); pulse: skeletons.pulse }
            Bone { x: Ui.w(58); y: Ui.h(30); width: Ui.w(60); height: Ui.h(9); secondary: true; pulse: skeletons.pulse }
            Bone { x: Ui.w(15); y: Ui.h(56); width: Ui.w(160); height: Ui.h(9); secondary: true; pulse: skeletons.pulse }
        }
    }
}

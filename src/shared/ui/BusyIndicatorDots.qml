import QtQuick
import Glimmerpad

// A small three-dot spinner that needs no style of the controls module.
Row {
    spacing: Ui.w(8)
    Repeater {
        model: 3
        Rectangle {
            id: dot
            required property int index
            width: Ui.r(10); height: width; radius: width / 2
            color: Theme.accent
            SequentialAnimation on opacity {
                running: dot.visible && Theme.animateChanges
                loops: Animation.Infinite
                PauseAnimation { duration: dot.index * 150 }
                NumberAnimation { from: 1; to: 0.25; duration: 450 }
                NumberAnimation { from: 0.25; to: 1; duration: 450 }
            }
        }
    }
}

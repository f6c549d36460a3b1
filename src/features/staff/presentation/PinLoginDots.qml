pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Four progress dots of the sign-in: dot i is filled while i < filledCount (five still shows four).
Row {
    id: dots
    property int filledCount: 0
    objectName: "pinLoginDots"
    spacing: Ui.w(18)
    Repeater {
        model: 4
        delegate: Item {
            id: slot
            required property int index
            readonly property bool filled: index < dots.filledCount
            objectName: "pinLoginDot_" + index
            width: Ui.r(20)
            height: Ui.r(20)
            Rectangle {
                anchors.centerIn: parent
                width: Ui.r(26)
                height: width
                radius: width / 2
                color: Theme.accent
                opacity: slot.filled ? 0.22 : 0
                Behavior on opacity { enabled: Theme.animateChanges; NumberAnimation { duration: 200 } }
            }
            Rectangle {
                anchors.centerIn: parent
                width: slot.filled ? Ui.r(18) : Ui.r(13)
                height: width
                radius: width / 2
                color: slot.filled ? Theme.accent : Theme.clear
                border.width: slot.filled ? 0 : 1.5
                border.color: Theme.controlOutline
                Behavior on width { enabled: Theme.animateChanges; NumberAnimation { duration: 200 } }
                Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 200 } }
            }
        }
    }
}

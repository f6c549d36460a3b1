pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A centred row of PIN dots: the first `filledCount` filled. With `error` every dot is a full
// dot in the error colour, without glow. Size and glow change over 200 ms.
Row {
    id: row
    property int filledCount: 0
    property bool error: false
    property int length: 4
    readonly property color accent: error ? Theme.error : Theme.accent

    objectName: "pinDotRow"
    spacing: Ui.w(16)

    Repeater {
        model: row.length
        delegate: Item {
            id: slot
            required property int index
            readonly property bool filled: row.error || index < row.filledCount
            objectName: "pinDot_" + index
            width: Ui.r(18)
            height: Ui.r(18)
            Rectangle {
                // The glow of a filled dot.
                anchors.centerIn: parent
                width: dot.width + Ui.r(8)
                height: width
                radius: width / 2
                color: row.accent
                opacity: slot.filled && !row.error ? 0.25 : 0
                Behavior on opacity { enabled: Theme.animateChanges; NumberAnimation { duration: 200 } }
            }
            Rectangle {
                id: dot
                anchors.centerIn: parent
                width: slot.filled ? Ui.r(16) : Ui.r(12)
                height: width
                radius: width / 2
                color: slot.filled ? row.accent : Theme.clear
                border.width: 1.5
                border.color: slot.filled ? row.accent : Theme.dotOutline
                Behavior on width { enabled: Theme.animateChanges; NumberAnimation { duration: 200 } }
                Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 200 } }
            }
        }
    }
}

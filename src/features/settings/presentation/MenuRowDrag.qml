import QtQuick
import Glimmerpad

// The press area of a row's drag handle: the row follows the finger (through `offset`) and, when
// let go at least half a row away, reports how many places it moved.
MouseArea {
    id: area
    property real step: 1
    property real startY: 0
    property real offset: 0
    signal started()
    signal moved(int places)

    anchors.fill: parent
    anchors.margins: -Ui.r(8)
    preventStealing: true
    onPressed: (mouse) => { AppHaptics.selectionClick(); startY = mapToItem(null, mouse.x, mouse.y).y; offset = 0; area.started() }
    onPositionChanged: (mouse) => { offset = mapToItem(null, mouse.x, mouse.y).y - startY }
    onReleased: {
        const places = Math.round(offset / Math.max(1, area.step))
        offset = 0
        if (places !== 0) {
            AppHaptics.lightImpact()
            area.moved(places)
        }
    }
}

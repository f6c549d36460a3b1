import QtQuick
import Glimmerpad

// The press area of a row's drag handle: the row follows the finger (through `offset`), the list's
// other rows make room for it as it passes them (through `flow`, when given), and, when let go at
// least half a row away, it reports how many places it moved.
MouseArea {
    id: area
    property real step: 1
    property real startY: 0
    property real offset: 0
    property int index: -1
    property MenuReorderFlow flow: null
    signal started()
    signal moved(int places)

    anchors.fill: parent
    anchors.margins: -Ui.r(8)
    preventStealing: true
    onPressed: (mouse) => {
        AppHaptics.selectionClick()
        startY = mapToItem(null, mouse.x, mouse.y).y
        offset = 0
        if (area.flow)
            area.flow.begin(area.index, area.step)
        area.started()
    }
    onPositionChanged: (mouse) => {
        offset = mapToItem(null, mouse.x, mouse.y).y - startY
        if (area.flow)
            area.flow.follow(Math.round(offset / Math.max(1, area.step)))
    }
    onCanceled: {
        offset = 0
        if (area.flow)
            area.flow.end()
    }
    onReleased: {
        const places = Math.round(offset / Math.max(1, area.step))
        offset = 0
        if (area.flow)
            area.flow.end()
        if (places !== 0) {
            AppHaptics.lightImpact()
            area.moved(places)
        }
    }
}

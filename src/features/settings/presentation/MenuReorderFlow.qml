import QtQuick

// The live state of a drag in a reorderable list: which row is being dragged and how many places
// it is over from where it started. The other rows read `shiftOf` to make room for it while it
// moves; the dragged row follows the finger itself.
QtObject {
    id: flow
    property int count: 0
    // The room the dragged row takes: its height and the list's spacing.
    property real step: 0
    // The dragged row's index, or -1 while no row is dragged.
    property int from: -1
    property int places: 0
    // False the moment a drag ends, so the rows drop their room at once rather than animate back
    // while the list takes its new order.
    property bool live: false

    function begin(index, rowStep) {
        places = 0
        step = rowStep
        from = index
        live = true
    }
    function follow(placesNow) {
        places = Math.max(-from, Math.min(count - 1 - from, placesNow))
    }
    function end() {
        live = false
        from = -1
        places = 0
    }
    function shiftOf(index) {
        if (from < 0 || index === from)
            return 0
        const to = from + places
        if (from < index && index <= to)
            return -step
        if (to <= index && index < from)
            return step
        return 0
    }
}

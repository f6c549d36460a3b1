import QtQuick
import QtQuick.Controls
import Glimmerpad

// A form shown as a full page over the screen that opened it: it covers the window, a back tap or
// Escape closes it with no answer (unless `leaving` is refused), and `answer(value)` closes it with
// its value. The page's scaffold is its content.
Popup {
    id: page
    property bool canLeave: true
    default property alias content: frame.data
    signal result(var value)
    property bool answered: false

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    dim: false
    closePolicy: canLeave ? Popup.CloseOnEscape : Popup.NoAutoClose
    background: Item {}
    onClosed: if (!answered) { answered = true; result(undefined) }

    function answer(value) {
        if (answered)
            return
        answered = true
        close()
        result(value)
    }
    function leave() { if (canLeave) answer(undefined) }

    contentItem: Item { id: frame }
}

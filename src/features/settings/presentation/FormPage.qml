import QtQuick
import QtQuick.Controls
import Glimmerpad

// A form shown as a full page over the screen that opened it: it covers the window, a back tap or
// Escape closes it with no answer (unless `canLeave` is off), and `answer(value)` closes it with
// its value. While `unsaved`, a back tap or Escape asks the form instead (`leaveAsked`), which
// closes it itself. The page's scaffold is its content.
Popup {
    id: page
    property bool canLeave: true
    property bool unsaved: false
    default property alias content: frame.data
    signal result(var value)
    signal leaveAsked()
    property bool answered: false

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    dim: false
    closePolicy: canLeave && !unsaved ? Popup.CloseOnEscape : Popup.NoAutoClose
    background: Item {}
    onClosed: if (!answered) { answered = true; result(undefined) }

    function answer(value) {
        if (answered)
            return
        answered = true
        close()
        result(value)
    }
    function leave() {
        if (!canLeave)
            return
        if (unsaved)
            leaveAsked()
        else
            answer(undefined)
    }

    // Escape while the page holds changes (the close policy takes it otherwise).
    Shortcut {
        sequence: "Escape"
        enabled: page.opened && page.canLeave && page.unsaved
        onActivated: page.leave()
    }

    contentItem: Item { id: frame }
}

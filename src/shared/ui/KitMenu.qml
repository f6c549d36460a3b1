pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// A menu anchored to the item that opens it, below it (Controls keeps it inside the window), its rows
// given as children (KitMenuRow). Escape and a press outside close it; the menu is not modal, so
// that press still reaches what it lands on. A press on the opener is left to the opener, which
// toggles the menu (closing it on the press would let the tap open it again).
Popup {
    id: menu
    required property Item opener
    default property alias rows: column.data

    parent: opener
    x: 0
    y: opener ? opener.height + Ui.h(4) : 0
    // Kept this far inside the window: a menu too long for the room below its opener moves up.
    margins: Ui.r(8)
    modal: false
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    padding: Ui.r(6)
    background: Rectangle {
        radius: Ui.r(12)
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.cardOutline
    }
    contentItem: Column {
        id: column
        // How a row finds the menu it closes.
        readonly property Popup kitMenu: menu
    }
}

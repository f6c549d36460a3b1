pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// A menu anchored to the item that opens it: below it, or above it when it only fits there
// (Controls keeps it inside the window); its rows given as children (KitMenuRow). Escape and a
// press outside close it; the menu is not modal, so that press still reaches what it lands on. A
// press on the opener is left to the opener, which toggles the menu (closing it on the press would
// let the tap open it again).
Popup {
    id: menu
    required property Item opener
    default property alias rows: column.data

    // Below the opener when it fits there, else above it when it fits there, else on the side with
    // more room; never over the opener, so the opener's tap still reaches it.
    property bool below: true
    readonly property real gap: Ui.h(4)

    parent: opener
    x: 0
    y: opener ? (below ? opener.height + gap : -height - gap) : 0
    // Kept this far inside the window.
    margins: Ui.r(Theme.spaceSm)
    onAboutToShow: {
        const windowHeight = opener ? opener.Window.height : 0
        if (windowHeight <= 0)
            return
        const top = opener.mapToItem(null, 0, 0).y
        const roomBelow = windowHeight - (top + opener.height) - gap - margins
        const roomAbove = top - gap - margins
        below = height <= roomBelow || (height > roomAbove && roomBelow >= roomAbove)
    }
    modal: false
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    padding: Ui.r(Theme.spaceXs)
    background: Rectangle {
        radius: Ui.r(Theme.radiusLg)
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

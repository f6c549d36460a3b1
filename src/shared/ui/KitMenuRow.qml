import QtQuick
import Glimmerpad

// One choice of a KitMenu: its label, then the menu closes and `triggered` runs.
Rectangle {
    id: row
    property alias text: label.text
    property bool destructive: false
    // The choice shown now (a drop-down's current entry).
    property bool selected: false
    property alias textStyle: label.textStyle
    property real sidePadding: Ui.w(Theme.spaceLg)
    signal triggered()

    implicitWidth: Math.max(Ui.w(160), label.implicitWidth + 2 * sidePadding)
    implicitHeight: Ui.h(44)
    width: parent ? Math.max(implicitWidth, parent.width) : implicitWidth
    radius: Ui.r(Theme.radiusSm)
    color: area.containsMouse ? Theme.raisedFill : selected ? Theme.softAccentFill : Theme.clear
    opacity: enabled ? 1 : 0.45

    KitText {
        id: label
        anchors.left: parent.left
        anchors.leftMargin: row.sidePadding
        anchors.right: parent.right
        anchors.rightMargin: row.sidePadding
        elide: Text.ElideRight
        anchors.verticalCenter: parent.verticalCenter
        textStyle: "bodyLarge"
        color: row.destructive ? Theme.error : Theme.text
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: {
            row.closeMenu()
            row.triggered()
        }
    }
    // Closes the KitMenu this row is in.
    function closeMenu() {
        for (let p = row.parent; p; p = p.parent)
            if (p.kitMenu) {
                p.kitMenu.close()
                return
            }
    }
}

import QtQuick
import Glimmerpad

// One choice of a KitMenu: its label (and, when given, a muted detail line under it), then the menu
// closes and `triggered` runs.
Rectangle {
    id: row
    property alias text: label.text
    property string detail
    property bool destructive: false
    // The choice shown now (a drop-down's current entry).
    property bool selected: false
    property alias textStyle: label.textStyle
    property real sidePadding: Ui.w(Theme.spaceLg)
    signal triggered()

    implicitWidth: Math.max(Ui.w(160), Math.max(label.implicitWidth, detailText.implicitWidth) + 2 * sidePadding)
    implicitHeight: detail === "" ? Ui.h(44) : Math.max(Ui.h(56), lines.implicitHeight + Ui.h(16))
    width: parent ? Math.max(implicitWidth, parent.width) : implicitWidth
    radius: Ui.r(Theme.radiusSm)
    color: area.containsMouse ? Theme.raisedFill : selected ? Theme.softAccentFill : Theme.clear
    opacity: enabled ? 1 : 0.45

    Column {
        id: lines
        anchors.left: parent.left
        anchors.leftMargin: row.sidePadding
        anchors.right: parent.right
        anchors.rightMargin: row.sidePadding
        anchors.verticalCenter: parent.verticalCenter
        spacing: Ui.h(2)
        KitText {
            id: label
            width: parent.width
            elide: Text.ElideRight
            textStyle: "bodyLarge"
            color: row.destructive ? Theme.error : Theme.text
        }
        KitText {
            id: detailText
            objectName: "kitMenuRowDetail"
            width: parent.width
            visible: row.detail !== ""
            text: row.detail
            elide: Text.ElideRight
            textStyle: "caption"
            color: Theme.mutedText
        }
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

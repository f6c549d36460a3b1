pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A square step button with a chevron: the calendar header's previous and next (44) and the turn
// sheet's day steps (48).
Rectangle {
    id: arrow
    objectName: "apptNavArrow"
    property string icon: "chevron-left"
    property real side: Ui.r(44)
    property bool allowed: true
    signal tapped()

    implicitWidth: side
    implicitHeight: side
    radius: Ui.r(12)
    color: area.pressed && allowed ? Theme.pressedFill : Theme.cardSurface
    border.width: 1
    border.color: Theme.border
    opacity: allowed ? 1 : 0.3
    Accessible.role: Accessible.Button
    Accessible.name: icon === "chevron-left" ? "Previous" : "Next"
    AppIcon { anchors.centerIn: parent; name: arrow.icon; color: Theme.text; size: arrow.side * 0.5 }
    MouseArea { id: area; anchors.fill: parent; enabled: arrow.allowed; onClicked: arrow.tapped() }
}

import QtQuick
import Glimmerpad

// A white bordered box of the customer controls; a thick accent border while active.
Rectangle {
    id: shell
    property bool active: false
    default property alias items: row.data
    signal tapped()
    implicitWidth: row.implicitWidth + Ui.w(28)
    implicitHeight: Ui.h(48)
    radius: Ui.r(Theme.radiusLg)
    color: Theme.cardSurface
    border.width: active ? 2 : 1
    border.color: active ? Theme.accent : Theme.controlOutline
    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(Theme.spaceSm)
    }
    MouseArea { anchors.fill: parent; onClicked: shell.tapped() }
}

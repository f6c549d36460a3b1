import QtQuick
import Glimmerpad

// Marks a request whose time conflicts: the same red on a dark fill in both themes.
Rectangle {
    id: chip
    property string label
    objectName: "requestConflictChip"
    implicitWidth: row.implicitWidth + 2 * Ui.w(7)
    implicitHeight: row.implicitHeight + 2 * Ui.h(2)
    radius: Ui.r(20)
    color: RequestLook.conflictFill
    border.width: 1
    border.color: Theme.withAlpha(RequestLook.conflictInk, 0.4)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(3)
        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "warning"; color: RequestLook.conflictInk; size: Ui.r(11) }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            textFormat: Text.PlainText
            color: RequestLook.conflictInk
            font: Theme.font("chipBold", Ui.sx)
        }
    }
}

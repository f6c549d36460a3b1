pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// One appointment in a calendar's popup list: a status bar, the start time, the name and the
// party's size.
Rectangle {
    id: row
    objectName: "apptListEntry"
    // {time, name, status, partySize, reschedule}
    property var entry: ({})
    property bool use24h: false
    signal tapped()

    height: 40
    radius: 8
    color: area.pressed ? Theme.pressedFill : Theme.clear
    Row {
        anchors.verticalCenter: parent.verticalCenter
        x: 6
        spacing: 8
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 4; height: 22; radius: 2
            color: ApptLook.statusAccent(row.entry.status || "scheduled")
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: row.use24h ? 50 : 64
            text: row.entry.time || ""
            textFormat: Text.PlainText
            color: Theme.secondaryText
            font: Theme.font("captionStrong", Ui.sx)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 6 - 4 - 8 - (row.use24h ? 50 : 64) - 8 - party.width - move.width - 24
            text: row.entry.name || ""
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            color: Theme.primaryText
            font: Theme.font("bodyStrong", Ui.sx)
        }
        ApptPendingRescheduleBadge {
            id: move
            anchors.verticalCenter: parent.verticalCenter
            pending: row.entry.reschedule === true
            size: 14
        }
        PartySizeBadge {
            id: party
            anchors.verticalCenter: parent.verticalCenter
            count: row.entry.partySize || 1
            size: 11
        }
    }
    MouseArea { id: area; anchors.fill: parent; onClicked: row.tapped() }
}

import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The notices section of a list about its last save reaching the online booking page: the line that
// waits for the cloud's confirmation above the warning about rows the cloud refused. Nothing, taking
// no room, while neither has anything to tell.
ColumnLayout {
    id: sliver
    property string scope: "menu"
    Layout.fillWidth: true
    visible: waitingLine.visible || rejectedNotice.visible
    spacing: 0
    CloudSyncWaitingLine { id: waitingLine; scope: sliver.scope }
    CloudSyncRejectedNotice { id: rejectedNotice; scope: sliver.scope }
}

import QtQuick
import QtQuick.Controls
import Glimmerpad

// A ticket's live detail panel in a dialog of its own, as tall as the window allows with 24 units
// to each edge; the panel's close action closes it.
KitDialog {
    id: dialog
    objectName: "ticketDetailDialog"
    required property TicketDetailViewModel vm
    panelWidth: Math.min(Ui.w(620), (parent ? parent.width : Ui.w(668)) - Ui.w(48))
    padding: 0

    Connections {
        target: dialog.vm
        function onCloseRequested() { dialog.answer(true) }
    }

    Item {
        width: parent.width
        height: (dialog.parent ? dialog.parent.height : Ui.h(800)) - Ui.h(48)
        clip: true
        TicketDetailPanel {
            anchors.fill: parent
            anchors.margins: Ui.r(2)
            radius: Ui.r(Theme.radius2xl)
            vm: dialog.vm
        }
    }
}

import QtQuick
import QtQuick.Controls
import Glimmerpad

// A ticket's live detail panel in a dialog of its own, as tall as the window allows with 24 units
// to each edge; the panel's close action closes it.
//
// The ticket's checkout covers the whole window from a layer under the dialogs. While it runs the
// dialog stays open but stands aside: shrunk to nothing and hidden, it neither dims, nor closes on
// a tap, nor takes one, and its panel keeps its size and scroll. It comes back as it was (read
// again) when the checkout closes unpaid; a paid ticket closes it.
KitDialog {
    id: dialog
    objectName: "ticketDetailDialog"
    required property TicketDetailViewModel vm
    holdAside: vm.checkingOut
    panelWidth: Math.min(Ui.w(620), (parent ? parent.width : Ui.w(668)) - Ui.w(48))
    padding: 0

    Connections {
        target: dialog.vm
        function onCloseRequested() { dialog.answer(true) }
    }

    Item {
        width: dialog.panelWidth
        visible: !dialog.aside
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

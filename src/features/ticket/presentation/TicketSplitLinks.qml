pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The links of a split family: the ticket this one was split from, then each ticket split off it.
Rectangle {
    id: links
    objectName: "ticketSplitLinks"
    required property TicketReversalMarksViewModel marks
    visible: marks.splitLinks.length > 0
    width: parent ? parent.width : 0
    height: visible ? column.implicitHeight : 0
    radius: Ui.r(10)
    clip: true
    color: Theme.clear
    border.width: 1; border.color: Theme.cardOutline
    Column {
        id: column
        width: parent.width
        Repeater {
            model: links.marks.splitLinks
            TicketLinkBand {
                required property var modelData
                objectName: modelData.key
                width: column.width
                iconName: "split"
                label: modelData.label
                trailing: modelData.trailing
                tappable: modelData.tappable
                minHeight: Ui.h(48)
                onTapped: links.marks.openTicket(modelData.ticketId)
            }
        }
    }
}

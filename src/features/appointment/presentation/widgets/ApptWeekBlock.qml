pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// One block of a week column: the status's tint with its stripe (red in a conflict), the people on
// one line and the services below when there is room, the processing time hatched at the bottom;
// cancelled and no-show appointments struck through and muted. A tap opens the appointment.
Item {
    id: card
    objectName: "apptWeekBlock"
    // A block row of ApptWeekViewModel.
    property var block: ({})
    readonly property string status: block.status || "scheduled"
    readonly property bool struck: status === "cancelled" || status === "no_show"
    readonly property bool narrow: width < 50
    signal tapped()

    Rectangle {
        id: base
        anchors.fill: parent
        anchors.leftMargin: 2
        anchors.rightMargin: 2
        anchors.topMargin: 1
        anchors.bottomMargin: 1
        radius: 8
        clip: true
        color: ApptLook.statusTint(card.status, Theme.dark)
        border.width: 1
        border.color: Theme.withAlpha(Theme.border, 0.6)
        Rectangle {
            width: 4
            height: parent.height
            color: card.block.conflict ? Theme.danger : ApptLook.statusAccent(card.status)
        }
        Rectangle {
            objectName: "apptWeekBlockHatch"
            visible: (card.block.processingFraction || 0) > 0
            anchors.bottom: parent.bottom
            width: parent.width
            height: Math.max(2, Math.min(parent.height, (card.block.processingFraction || 0) * parent.height))
            color: Theme.withAlpha(ApptLook.statusAccent(card.status), 0.3)
        }
        Column {
            x: 4 + (card.narrow ? 2 : 6)
            y: 4
            width: parent.width - x - (card.narrow ? 2 : 4)
            Text {
                objectName: "apptWeekBlockName"
                width: parent.width
                text: card.block.name || ""
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                color: card.struck ? Theme.mutedText : Theme.primaryText
                font: Theme.font(card.narrow ? "chipStrong" : "bodyStrong", Ui.sx)
                Rectangle {
                    visible: card.struck
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(parent.width, parent.paintedWidth)
                    height: 1
                    color: Theme.mutedText
                }
            }
            Text {
                objectName: "apptWeekBlockServices"
                visible: card.height >= 44
                width: parent.width
                text: card.block.services || ""
                textFormat: Text.PlainText
                maximumLineCount: Math.max(1, Math.floor((card.height - 16 - 2 - 1.15 * 14 - 4) / (1.15 * 11)))
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: card.struck ? Theme.mutedText : Theme.secondaryText
                font: Theme.font(card.narrow ? "badgeStrong" : "chip", Ui.sx)
            }
        }
    }
    MouseArea { anchors.fill: parent; onClicked: card.tapped() }
}

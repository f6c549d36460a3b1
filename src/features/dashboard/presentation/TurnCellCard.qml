import QtQuick
import Glimmerpad

// One service of the turn sheet: its state dot and times, the service, the customer, and the
// state with the minutes.
Rectangle {
    id: cell
    required property var info
    signal tapped()

    readonly property color statusColour: info.kind === "done" ? Theme.success
                                          : info.kind === "inService" ? Theme.accent
                                          : info.kind === "waiting" ? Theme.turnWaiting : Theme.turnScheduled
    height: Math.max(Ui.h(48), column.implicitHeight + Ui.h(8) * 2)
    radius: Ui.r(10)
    color: Theme.cardSurface
    border.width: 1
    border.color: info.kind === "done" ? statusColour : Theme.cardOutline

    Column {
        id: column
        x: Ui.w(8); y: Ui.h(8)
        width: cell.width - Ui.w(16)
        spacing: Ui.h(2)
        Row {
            width: parent.width
            spacing: Ui.w(4)
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Ui.r(8); height: width; radius: width / 2
                color: cell.info.kind === "appointment" ? Theme.clear : cell.statusColour
                border.width: cell.info.kind === "appointment" ? 1.5 : 0
                border.color: cell.statusColour
            }
            Text {
                objectName: "turnCellTime"
                width: parent.width - Ui.r(8) - share.width - parent.spacing * 2
                text: cell.info.time; textFormat: Text.PlainText
                fontSizeMode: Text.HorizontalFit; minimumPixelSize: 7
                color: Theme.primaryText; font: Theme.font("captionBold", Ui.sx)
            }
            Text {
                id: share
                visible: cell.info.share.length > 0
                text: cell.info.share; textFormat: Text.PlainText
                color: Theme.accent; font: Theme.font("chipStrong", Ui.sx)
            }
        }
        Text {
            width: parent.width
            text: cell.info.serviceName; textFormat: Text.PlainText
            wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight
            color: Theme.primaryText; font: Theme.font("caption", Ui.sx)
        }
        Text {
            width: parent.width
            text: cell.info.customer; textFormat: Text.PlainText; elide: Text.ElideRight
            color: Theme.mutedText; font: Theme.font("chip", Ui.sx)
        }
        Text {
            objectName: "turnCellStatus"
            width: parent.width
            text: cell.info.status; textFormat: Text.PlainText
            fontSizeMode: Text.HorizontalFit; minimumPixelSize: 7
            color: cell.statusColour; font: Theme.font("chipStrong", Ui.sx)
        }
    }
    MouseArea { anchors.fill: parent; onClicked: cell.tapped() }
}

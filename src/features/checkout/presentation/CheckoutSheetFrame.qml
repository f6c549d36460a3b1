import QtQuick
import Glimmerpad

// The frame both checkout sheets share: a scrim over the whole dialog that closes the sheet, and a
// panel at the bottom with rounded top corners, its title, a close button and scrolling content.
Item {
    id: frame
    property string title
    property string closeName
    // The panel's height at most, as a share of the screen's.
    property real heightShare: 0.8
    default property alias content: body.data
    signal closeRequested()

    Rectangle {
        objectName: frame.closeName + "Scrim"
        anchors.fill: parent
        color: Theme.scrim
        MouseArea { anchors.fill: parent; onClicked: frame.closeRequested() }
    }
    Rectangle {
        id: panel
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: Math.min(frame.height * frame.heightShare, titleRow.height + body.implicitHeight + Ui.h(40) + radius)
        radius: Ui.r(20)
        color: Theme.panelBackground
        // Taps on the panel stay on the panel.
        MouseArea { anchors.fill: parent }
        // Square bottom corners: only the top ones are round.
        Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: parent.radius; color: parent.color }
        Item {
            id: titleRow
            anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: Ui.w(24); rightMargin: Ui.w(16) }
            height: Ui.h(60)
            Text {
                anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                text: frame.title
                color: Theme.primaryText
                font: Theme.font("titleLarge", Ui.sx)
            }
            IconActionButton {
                objectName: frame.closeName
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                iconName: "close"
                onTapped: frame.closeRequested()
            }
        }
        Flickable {
            anchors { left: parent.left; right: parent.right; top: titleRow.bottom; bottom: parent.bottom
                      leftMargin: Ui.w(24); rightMargin: Ui.w(24); bottomMargin: Ui.h(20) }
            contentHeight: body.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: body
                width: parent.width
                spacing: Ui.h(10)
            }
        }
    }
}

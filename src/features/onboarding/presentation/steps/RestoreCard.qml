pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The card of the restore confirmation, failure and block: a bold title, a small warning sign, the
// message and, when there are any, its buttons in a centred row that wraps.
Item {
    id: card
    property string title
    property string message
    default property alias actions: buttons.data

    implicitWidth: Ui.w(480)
    implicitHeight: column.implicitHeight + Ui.h(64)

    FirstRunShadow {
        anchors.fill: parent
        anchors.margins: -Ui.r(12)
        anchors.topMargin: -Ui.r(12) + Ui.h(4)
        anchors.bottomMargin: -Ui.r(12) - Ui.h(4)
        color: Theme.firstRunShadow
        cornerRadius: face.radius
        blur: Ui.r(12)
    }
    Rectangle {
        id: face
        anchors.fill: parent
        radius: Ui.r(16)
        color: Theme.firstRunCard
        border.width: 1
        border.color: Theme.firstRunHairline
    }
    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Ui.w(32)
        anchors.topMargin: Ui.h(32)
        spacing: Ui.h(14)
        KitText {
            objectName: "restoreCardTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: card.title
            textStyle: "firstRunCardTitle"
            color: Theme.firstRunInk
        }
        FigmaStrokeIcon {
            objectName: "restoreCardWarning"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Ui.r(16)
            height: Ui.r(16)
            pathData: "M8 1.5L15 14.5H1Z M8 6V9.5 M8 11.8V12.2"
            viewBox: Qt.size(16, 16)
            color: Theme.firstRunAmber
            strokeWidth: 1.5
        }
        KitText {
            objectName: "restoreCardMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: card.message
            textStyle: "firstRunBody"
            lineHeight: 1.5
            color: Theme.firstRunBody
        }
        Flow {
            id: buttons
            objectName: "restoreCardButtons"
            visible: children.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            // As wide as the buttons side by side, at most the card's width (then they wrap).
            readonly property real rowWidth: {
                let total = 0
                for (let i = 0; i < children.length; ++i)
                    total += children[i].implicitWidth + (i > 0 ? spacing : 0)
                return total
            }
            width: Math.min(parent.width, rowWidth)
            spacing: Ui.w(12)
        }
    }
}

import QtQuick
import Glimmerpad

// A text button of the restore cards: filled with the accent and a white label when `primary`,
// else transparent with the label in the accent.
Item {
    id: button
    property string label
    property bool primary: false
    signal tapped()

    implicitWidth: face.implicitWidth
    implicitHeight: Math.max(Ui.h(44), face.implicitHeight)

    Rectangle {
        id: face
        anchors.centerIn: parent
        implicitWidth: text.implicitWidth + Ui.w(button.primary ? 40 : 20)
        implicitHeight: text.implicitHeight + Ui.h(20)
        width: implicitWidth
        height: implicitHeight
        radius: Ui.r(10)
        color: button.primary ? Theme.firstRunIndigo : Theme.clear
        opacity: press.pressed ? 0.8 : 1
        KitText {
            id: text
            objectName: "restoreCardButtonLabel"
            anchors.centerIn: parent
            text: button.label
            textStyle: "firstRunButton"
            color: button.primary ? Theme.firstRunCard : Theme.firstRunIndigo
        }
    }
    MouseArea {
        id: press
        objectName: "restoreCardButtonTap"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.tapped()
    }
}

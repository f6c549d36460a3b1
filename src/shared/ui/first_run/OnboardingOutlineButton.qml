pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A secondary action of a first-run page: an outlined box 42 high in a 48 high touch strip, as
// wide as its owner makes it. While `busy` it shows a spinner in the label's colour and takes no
// tap; its colours still follow the pointer.
Item {
    id: button
    property string label
    property bool busy: false
    // 14, or 13 for the smaller label.
    property real fontSize: 14
    property real borderWidth: 1
    property real boxHeight: 42
    property real tapHeight: 48
    signal tapped()

    readonly property bool hovered: press.containsMouse
    readonly property bool pressed: press.pressed
    readonly property string look: pressed ? "pressed" : hovered ? "hovered" : "rest"
    readonly property color ink: look === "pressed" ? Theme.firstRunOutlinePressedText : Theme.firstRunIndigo

    implicitWidth: Math.max(labelText.implicitWidth + Ui.w(32), Ui.w(120))
    implicitHeight: Ui.h(tapHeight)

    Rectangle {
        id: face
        objectName: "onboardingOutlineFace"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: Ui.h(button.boxHeight)
        radius: Ui.r(8)
        color: button.look === "pressed" ? Theme.firstRunMist : button.look === "hovered" ? Theme.firstRunHaze : Theme.firstRunCard
        border.width: button.borderWidth
        border.color: button.look === "pressed" ? Theme.firstRunBrand : Theme.firstRunIndigo
        KitText {
            id: labelText
            objectName: "onboardingOutlineLabel"
            visible: !button.busy
            anchors.centerIn: parent
            text: button.label
            textStyle: button.fontSize < 14 ? "firstRunButton" : "firstRunOutline"
            color: button.ink
        }
        Repeater {
            model: button.busy ? 1 : 0
            delegate: OnboardingLoader {
                objectName: "onboardingOutlineSpinner"
                anchors.centerIn: parent ? parent : undefined
                size: 16
                color: button.ink
            }
        }
    }
    MouseArea {
        id: press
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: button.busy ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: if (!button.busy) button.tapped()
    }
}

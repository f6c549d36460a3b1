pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The step back of a first-run page. Without `tappable` it is drawn disabled at half opacity and
// keeps the arrow cursor; its colours then ignore the pointer. At rest its label takes the page's
// title colour (near-black, or light on the dark backdrop), since the button has no fill of its own.
Item {
    id: button
    property string label
    property bool tappable: true
    property real radius: 8
    signal tapped()

    readonly property bool hovered: press.containsMouse
    readonly property bool pressed: press.pressed
    readonly property string look: !tappable ? "disabled" : pressed ? "pressed" : hovered ? "hovered" : "rest"

    implicitWidth: Ui.w(120)
    implicitHeight: Ui.h(52)
    opacity: look === "disabled" ? 0.5 : 1

    Rectangle {
        id: face
        objectName: "onboardingBackFace"
        anchors.fill: parent
        radius: Ui.r(button.radius)
        color: button.look === "pressed" || button.look === "hovered" ? Theme.firstRunMist : Theme.clear
        border.width: 1
        border.color: button.look === "disabled" ? Theme.firstRunDisabledBorder
                    : button.look === "pressed" ? Theme.firstRunBackPressedBorder
                    : button.look === "hovered" ? Theme.firstRunBackHoverBorder : Theme.firstRunHairline
        KitText {
            objectName: "onboardingBackLabel"
            anchors.centerIn: parent
            text: button.label
            textStyle: "firstRunButton"
            color: button.look === "disabled" ? Theme.firstRunMuted
                 : button.look === "pressed" ? Theme.firstRunDeepIndigo
                 : button.look === "hovered" ? Theme.firstRunIndigo : Theme.firstRunTitle
        }
    }
    MouseArea {
        id: press
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: button.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (button.tappable) button.tapped()
    }
}

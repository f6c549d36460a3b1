pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The primary call to action of a first-run page. While `busy` it shows a spinner and `busyLabel`
// and takes no tap. A `dimmed` button looks disabled but still reports its tap: its owner decides
// what that means (the wizard shows the step's faults).
Item {
    id: button
    property string label
    property bool busy: false
    property bool dimmed: false
    property string busyLabel: Loc.tr3("LOADING...", "載入中...", "加载中...")
    signal tapped()

    readonly property bool hovered: press.containsMouse
    readonly property bool pressed: press.pressed
    // The look the button shows: "busy", "dimmed", "pressed", "hovered" or "rest".
    readonly property string look: busy ? "busy" : dimmed ? "dimmed" : pressed ? "pressed" : hovered ? "hovered" : "rest"

    implicitWidth: Ui.w(234)
    implicitHeight: Ui.h(56)
    opacity: look === "dimmed" ? 0.9 : 1

    // The hover shadow, made only while it shows (a repeater of one).
    Repeater {
        model: button.look === "hovered" ? 1 : 0
        delegate: FirstRunShadow {
            x: -Ui.r(4)
            y: -Ui.r(4) + Ui.h(4)
            width: button.width + 2 * Ui.r(4)
            height: button.height + 2 * Ui.r(4)
            color: Theme.withAlpha(Theme.firstRunIndigo, 0.2)
            cornerRadius: Ui.r(10)
            blur: Ui.r(4)
        }
    }
    Rectangle {
        id: face
        objectName: "onboardingCtaFace"
        anchors.fill: parent
        radius: Ui.r(10)
        color: button.look === "dimmed" ? Theme.firstRunMist
             : (button.look === "pressed" || button.look === "hovered") ? Theme.firstRunIndigo : Theme.firstRunBrand

        KitText {
            objectName: "onboardingCtaLabel"
            visible: !button.busy
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - Ui.w(16))
            elide: Text.ElideRight
            text: button.label
            textStyle: "firstRunButton"
            color: button.look === "dimmed" ? Theme.firstRunDimmedText : Theme.firstRunCard
        }
        Row {
            visible: button.busy
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - Ui.w(16))
            spacing: Ui.w(8)
            // Made only while busy (a repeater of one): most buttons never spin.
            Repeater {
                model: button.busy ? 1 : 0
                delegate: OnboardingLoader {
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    size: 14
                    color: Theme.firstRunCard
                }
            }
            KitText {
                objectName: "onboardingCtaBusyLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, face.width - Ui.w(16) - Ui.r(14) - Ui.w(8))
                elide: Text.ElideRight
                maximumLineCount: 1
                text: button.busyLabel
                textStyle: "firstRunButton"
                color: Theme.firstRunCard
            }
        }
    }
    MouseArea {
        id: press
        objectName: "onboardingCtaTap"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: button.busy ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: if (!button.busy) button.tapped()
    }
}

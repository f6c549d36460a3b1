pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// An on/off switch of the first-run pages. It only reports taps: its owner flips `value`.
Item {
    id: toggle
    property bool value: false
    signal tapped()

    implicitWidth: Ui.r(48)
    implicitHeight: Ui.r(48)
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: value

    Rectangle {
        id: track
        objectName: "onboardingToggleTrack"
        anchors.centerIn: parent
        width: Ui.r(44)
        height: Ui.r(26)
        radius: height / 2
        color: toggle.value ? Theme.firstRunBrand : Theme.firstRunMist
        Behavior on color { ColorAnimation { duration: 160 } }
        Rectangle {
            objectName: "onboardingToggleKnob"
            width: Ui.r(20)
            height: width
            radius: width / 2
            y: (parent.height - height) / 2
            x: toggle.value ? parent.width - width - Ui.r(3) : Ui.r(3)
            color: Theme.firstRunCard
            Behavior on x { NumberAnimation { duration: 160 } }
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: toggle.tapped()
    }
}

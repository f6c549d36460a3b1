import QtQuick
import Glimmerpad

// An on/off switch in a 48-high touch target. It shows `checked` and reports a flip through
// `toggled(value)`; the owner sets the new value. Disabled it is drawn faint and ignores taps.
Item {
    id: sw
    property bool checked: false
    signal toggled(bool value)

    implicitWidth: Ui.r(56)
    implicitHeight: Ui.r(48)
    opacity: enabled ? 1 : 0.4

    Rectangle {
        id: track
        anchors.centerIn: parent
        width: Ui.r(46)
        height: Ui.r(26)
        radius: height / 2
        color: sw.checked ? Theme.accent : Theme.withAlpha(Theme.text, 0.18)
        Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 150 } }
        Rectangle {
            objectName: "kitSwitchKnob"
            width: Ui.r(20)
            height: width
            radius: width / 2
            y: (parent.height - height) / 2
            x: sw.checked ? parent.width - width - Ui.r(3) : Ui.r(3)
            color: Theme.cardSurface
            Behavior on x { enabled: Theme.animateChanges; NumberAnimation { duration: 150 } }
        }
    }
    MouseArea {
        objectName: "kitSwitchArea"
        anchors.fill: parent
        enabled: sw.enabled
        onClicked: sw.toggled(!sw.checked)
    }
}

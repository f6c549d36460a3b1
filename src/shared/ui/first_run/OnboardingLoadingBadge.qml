import QtQuick
import Glimmerpad

// A pill that says something is on its way: a small spinner and a label.
Rectangle {
    id: badge
    property string label
    implicitWidth: row.implicitWidth + Ui.w(32)
    implicitHeight: row.implicitHeight + Ui.h(16)
    radius: Ui.r(20)
    color: Theme.firstRunMist

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(8)
        OnboardingLoader {
            anchors.verticalCenter: parent.verticalCenter
            size: 14
            color: Theme.firstRunIndigo
        }
        KitText {
            anchors.verticalCenter: parent.verticalCenter
            text: badge.label
            textStyle: "firstRunSmall"
            color: Theme.firstRunIndigo
        }
    }
}

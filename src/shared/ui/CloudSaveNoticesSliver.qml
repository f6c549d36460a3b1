import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The notices section of a list about its last save reaching the online booking page (the line that waits
// for the cloud's confirmation, the rows the cloud refused). The device does not read the cloud's
// answers yet, so the section shows nothing and takes no room.
Item {
    property string scope: "menu"
    Layout.fillWidth: true
    visible: false
    implicitWidth: 0
    implicitHeight: 0
}

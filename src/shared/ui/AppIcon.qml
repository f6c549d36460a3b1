pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A line icon of the kit: vector paths on a 24 x 24 grid, so it takes any colour and size.
Item {
    id: icon
    property string name
    property color color: "white"
    property real size: 24
    property real strokeWidth: 2
    // The selected form of an outlined icon: its closed shapes tinted with its colour.
    property bool filled: false

    implicitWidth: size
    implicitHeight: size

    IconGlyph {
        anchors.centerIn: parent
        width: icon.size
        height: icon.size
        name: icon.name
        color: icon.color
        strokeWidth: icon.strokeWidth
        filled: icon.filled
    }
}

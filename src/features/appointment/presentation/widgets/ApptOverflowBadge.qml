import QtQuick
import Glimmerpad

// "+N" where a column has more overlapping blocks than it draws; a tap opens the column's hidden
// appointments.
Rectangle {
    id: badge
    objectName: "apptOverflowBadge"
    property int count: 0
    signal tapped()

    width: 28
    height: 28
    radius: 14
    color: Theme.apptOverflow
    Accessible.role: Accessible.Button
    Accessible.name: label.text

    Text {
        id: label
        anchors.centerIn: parent
        text: "+" + badge.count
        textFormat: Text.PlainText
        color: Theme.onBrand
        font.pixelSize: 11
        font.weight: Font.Medium
    }
    MouseArea {
        anchors.fill: parent
        onClicked: badge.tapped()
    }
}

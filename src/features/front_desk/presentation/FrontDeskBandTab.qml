import QtQuick
import Glimmerpad

// One tab of the queue band: its label and, above zero, its count.
Rectangle {
    id: tab
    property string label
    property int count: 0
    property bool selected: false
    signal tapped()
    height: Ui.h(34)
    width: row.implicitWidth + Ui.w(24)
    radius: height / 2
    color: selected ? Theme.withAlpha(Theme.accent, 0.14) : Theme.clear
    Behavior on color { ColorAnimation { duration: 180 } }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(6)
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: tab.label
            color: tab.selected ? Theme.accent : Theme.mutedText
            font.pixelSize: Ui.font(14); font.weight: tab.selected ? Font.Bold : Font.Medium; font.family: Theme.sansFamily
        }
        Rectangle {
            objectName: "bandTabCount"
            visible: tab.count > 0
            anchors.verticalCenter: parent.verticalCenter
            height: Ui.h(20); width: Math.max(height, countText.implicitWidth + Ui.w(10)); radius: height / 2
            color: tab.selected ? Theme.accent : Theme.softAccentFill
            Text {
                id: countText
                anchors.centerIn: parent
                text: tab.count
                color: tab.selected ? Theme.onPrimary : Theme.accent
                font.pixelSize: Ui.font(11); font.weight: Font.Bold; font.family: Theme.sansFamily
            }
        }
    }
    MouseArea { anchors.fill: parent; onClicked: tab.tapped() }
}

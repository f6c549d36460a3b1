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
    Behavior on color { enabled: Theme.animateChanges; ColorAnimation { duration: 180 } }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(6)
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: tab.label
            color: tab.selected ? Theme.accent : Theme.mutedText
            font: Theme.font(tab.selected ? "bodyCompactBold" : "titleSmall", Ui.sx)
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
                font: Theme.font("chipBold", Ui.sx)
            }
        }
    }
    MouseArea { anchors.fill: parent; onClicked: tab.tapped() }
}

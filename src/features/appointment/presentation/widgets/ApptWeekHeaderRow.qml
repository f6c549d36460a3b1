pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The week view's heads: a blank corner over the time axis, then one head per day with its English
// weekday name (by position) and its day number, today's in a filled circle. A tap on a head, also
// on its empty parts, reports its day.
Rectangle {
    id: row
    objectName: "apptWeekHeaderRow"
    // {date, weekday, dayNumber, today}, Sunday first.
    property var days: []
    property real axisWidth: 56
    signal dayChosen(int day)

    height: 56
    color: Theme.cardSurface

    Rectangle {
        id: corner
        width: row.axisWidth
        height: parent.height
        color: Theme.clear
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.border }
    }
    Row {
        anchors.left: corner.right
        anchors.right: parent.right
        height: parent.height
        Repeater {
            model: row.days
            delegate: Item {
                id: head
                required property var modelData
                required property int index
                readonly property bool today: modelData.today === true
                objectName: "apptWeekHead-" + index
                width: (row.width - row.axisWidth) / 7
                height: row.height
                Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Theme.border }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.border }
                Column {
                    anchors.centerIn: parent
                    spacing: 3
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: head.modelData.weekday
                        textFormat: Text.PlainText
                        color: head.today ? Theme.accent : Theme.secondaryText
                        font: Theme.font("overline", Ui.sx)
                    }
                    Rectangle {
                        objectName: "apptWeekHeadDay"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 28; height: 28; radius: 14
                        color: head.today ? Theme.accent : Theme.clear
                        Text {
                            anchors.centerIn: parent
                            text: String(head.modelData.dayNumber)
                            textFormat: Text.PlainText
                            color: head.today ? Theme.onPrimary : Theme.primaryText
                            font: Theme.font("bodyCompactBold", Ui.sx)
                        }
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: row.dayChosen(head.index) }
            }
        }
    }
}

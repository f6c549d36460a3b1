pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Day, week and month as three segments; a tap reports its view, the selected one included.
Rectangle {
    id: toggle
    objectName: "apptViewToggle"
    // 0 day, 1 week, 2 month.
    property int view: 0
    signal chosen(int view)

    implicitWidth: segments.implicitWidth + 2 * Ui.r(3)
    implicitHeight: Ui.h(48)
    radius: Ui.r(12)
    color: Theme.cardSurface
    border.width: 1
    border.color: Theme.border

    Row {
        id: segments
        anchors.centerIn: parent
        Repeater {
            model: [Loc.tr3("Day", "日", "日"), Loc.tr3("Week", "週", "周"), Loc.tr3("Month", "月", "月")]
            delegate: Rectangle {
                id: segment
                required property int index
                required property string modelData
                readonly property bool selected: toggle.view === index
                objectName: "apptViewSegment-" + index
                width: Math.max(Ui.w(64), label.implicitWidth + 2 * Ui.w(14))
                height: toggle.height - 2 * Ui.r(3)
                radius: Ui.r(10)
                color: selected ? ApptCalendar.viewToggleFill : Theme.clear
                Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
                Accessible.role: Accessible.Button
                Accessible.name: modelData
                Text {
                    id: label
                    anchors.centerIn: parent
                    text: segment.modelData
                    textFormat: Text.PlainText
                    color: segment.selected ? ApptLook.primaryInk : Theme.text
                    font: Theme.font(segment.selected ? "labelStrong" : "labelMedium", Ui.sx)
                }
                MouseArea { anchors.fill: parent; onClicked: toggle.chosen(segment.index) }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// What the status colours of the blocks mean, under every calendar view.
Rectangle {
    id: legend
    objectName: "apptStatusLegendBar"
    implicitHeight: 40
    color: Theme.pageBackground
    Rectangle { width: parent.width; height: 1; color: Theme.divider }
    Row {
        anchors.verticalCenter: parent.verticalCenter
        x: 16
        spacing: 0
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Loc.tr3("Legend:", "圖例：", "图例：")
            textFormat: Text.PlainText
            color: Theme.secondaryText
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Repeater {
            model: [
                { status: "scheduled", label: Loc.tr3("Scheduled", "已預約", "已预约") },
                { status: "checked_in", label: Loc.tr3("Checked-in", "已報到", "已报到") },
                { status: "completed", label: Loc.tr3("Completed", "已完成", "已完成") },
                { status: "cancelled", label: Loc.tr3("Cancelled", "已取消", "已取消") },
                { status: "no_show", label: Loc.tr3("No Show", "未出現", "未出现") }
            ]
            delegate: Row {
                id: entry
                required property var modelData
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 24
                spacing: 10
                Rectangle {
                    width: 12; height: 12; radius: 6
                    anchors.verticalCenter: parent.verticalCenter
                    color: ApptLook.statusAccent(entry.modelData.status)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData.label
                    textFormat: Text.PlainText
                    color: Theme.primaryText
                    font.pixelSize: 13
                }
            }
        }
    }
}

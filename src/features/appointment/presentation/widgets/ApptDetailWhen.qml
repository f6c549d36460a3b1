pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The date and time of the appointment and its length. While it may be moved the date and time are
// one tappable block with an edit mark; while a reschedule request waits they are locked with the
// reason; otherwise plain text.
Item {
    id: when
    objectName: "headerWhen"
    required property ApptDetailViewModel vm
    readonly property var header: when.vm.header
    readonly property string mode: when.header.timeMode || "plain"

    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(row.implicitHeight, mode === "tap" ? Ui.h(48) : 0)

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: Ui.w(12)
        Item {
            id: dateTime
            objectName: when.mode === "locked" ? "summaryDateTimeLocked" : (when.mode === "tap" ? "summaryDateTime" : "summaryDateTimePlain")
            width: dateRow.implicitWidth
            height: Math.max(dateRow.implicitHeight, when.mode === "tap" ? Ui.h(48) : 0)
            Accessible.role: Accessible.Button
            Accessible.name: when.header.date + " " + when.header.range
            Accessible.description: when.header.timeTip || ""
            // A tap opens the pickers over the block: its tip waits until the pointer leaves and comes back.
            property bool tipSpent: false
            readonly property bool tipShown: hover.containsMouse && !dateTime.tipSpent && (when.header.timeTip || "").length > 0
            ToolTip.visible: dateTime.tipShown
            ToolTip.text: when.header.timeTip || ""
            Row {
                id: dateRow
                anchors.verticalCenter: parent.verticalCenter
                spacing: Ui.w(8)
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        objectName: "summaryDate"
                        text: when.header.date || ""
                        textFormat: Text.PlainText
                        color: Theme.primaryText
                        font: Theme.font("bodyStrong", Ui.sx)
                    }
                    Text {
                        objectName: "summaryRange"
                        text: when.header.range || ""
                        textFormat: Text.PlainText
                        color: Theme.secondaryText
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                }
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: when.mode !== "plain"
                    name: when.mode === "locked" ? "lock" : "edit"
                    color: when.mode === "locked" ? Theme.tertiaryText : Theme.accent
                    size: Ui.r(16)
                }
            }
            MouseArea {
                id: hover
                anchors.fill: parent
                hoverEnabled: true
                enabled: when.mode !== "plain"
                cursorShape: when.mode === "tap" ? Qt.PointingHandCursor : Qt.ArrowCursor
                onExited: dateTime.tipSpent = false
                onClicked: {
                    dateTime.tipSpent = true
                    if (when.mode === "tap")
                        when.vm.reschedule()
                }
            }
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: Ui.h(32)
            color: Theme.divider
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: Ui.w(6)
            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "clock"; color: Theme.secondaryText; size: Ui.r(16) }
            Text {
                objectName: "summaryLength"
                anchors.verticalCenter: parent.verticalCenter
                text: when.header.length || ""
                textFormat: Text.PlainText
                color: Theme.primaryText
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
    }
}

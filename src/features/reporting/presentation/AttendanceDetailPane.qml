pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// One staff member's clock entries of the range under their line: clock-in, clock-out or "Still
// clocked in", "Edited" for an entry entered or changed by hand, and the time worked. Under the last
// line the pane takes the card's rounded lower corners.
Item {
    id: pane
    // state ("loading", "ready", "failed") and entries.
    property var info: ({})
    property bool isLast: false
    signal retry()
    readonly property var entries: info.entries ? info.entries : []
    readonly property string loadState: info.state ? info.state : "loading"
    implicitHeight: visible ? body.implicitHeight + 2 * Ui.h(8) : 0
    height: implicitHeight
    clip: true

    Rectangle {
        // Square top corners; rounded lower ones under the last line.
        objectName: "attendancePaneFill"
        anchors.fill: parent
        anchors.topMargin: pane.isLast ? -radius : 0
        radius: pane.isLast ? Ui.r(12) : 0
        color: Theme.withAlpha(Theme.accent, 0.02)
    }

    Column {
        id: body
        x: Ui.w(64)
        y: Ui.h(8)
        width: parent.width - x - Ui.w(16)
        spacing: Ui.h(8)
        Skeleton { visible: pane.loadState === "loading"; width: Ui.w(160); height: Ui.h(14) }
        ReportErrorState { visible: pane.loadState === "failed"; compact: true; width: parent.width; onRetry: pane.retry() }
        ReportEmptyState { visible: pane.loadState === "ready" && pane.entries.length === 0; width: parent.width }
        Repeater {
            model: pane.loadState === "ready" ? pane.entries : []
            delegate: Item {
                id: clockEntry
                required property var modelData
                width: body.width
                height: times.implicitHeight
                Column {
                    id: times
                    width: parent.width * 0.75
                    spacing: Ui.h(2)
                    Text {
                        text: clockEntry.modelData.clockIn
                        textFormat: Text.PlainText
                        color: Theme.reportBody
                        font: Theme.font("hint", Ui.sx)
                    }
                    Text {
                        visible: !clockEntry.modelData.open
                        text: clockEntry.modelData.clockOut
                        textFormat: Text.PlainText
                        color: Theme.reportBody
                        font: Theme.font("hint", Ui.sx)
                    }
                    Rectangle {
                        visible: clockEntry.modelData.open
                        width: openText.implicitWidth + Ui.w(12)
                        height: openText.implicitHeight + Ui.h(4)
                        radius: Ui.r(4)
                        color: Theme.withAlpha(Theme.reportPositive, 0.15)
                        Text {
                            id: openText
                            anchors.centerIn: parent
                            text: Loc.tr3("Still clocked in", "上班中", "上班中")
                            color: Theme.reportPositive
                            font: Theme.font("captionStrong", Ui.sx)
                        }
                    }
                    Rectangle {
                        visible: clockEntry.modelData.adjusted
                        width: editedText.implicitWidth + Ui.w(12)
                        height: editedText.implicitHeight + Ui.h(4)
                        radius: Ui.r(4)
                        color: Theme.withAlpha(Theme.accent, 0.12)
                        Text {
                            id: editedText
                            anchors.centerIn: parent
                            text: Loc.tr3("Edited", "已編輯", "已编辑")
                            color: Theme.accent
                            font: Theme.font("captionStrong", Ui.sx)
                        }
                    }
                }
                Text {
                    anchors.right: parent.right
                    text: clockEntry.modelData.worked
                    textFormat: Text.PlainText
                    color: Theme.reportInk
                    font: Theme.font("labelMedium", Ui.sx)
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// Who is clocked in now, with the "Clock In / Out" action, which its opener answers with the
// clock PIN dialog.
Rectangle {
    id: roster
    objectName: "clockRoster"
    required property ClockRosterViewModel vm
    signal closeRequested()
    signal clockToggleRequested()

    // Its own size, which the modal takes (a popup sizes itself to its content's implicit size).
    implicitWidth: Ui.w(320)
    implicitHeight: column.implicitHeight + Ui.h(32)
    radius: Ui.r(18)
    color: Theme.cardSurface
    border.width: 1
    border.color: Theme.cardOutline
    Component.onCompleted: vm.reload()

    Column {
        id: column
        x: Ui.w(16); y: Ui.h(16)
        width: parent.width - Ui.w(32)
        spacing: Ui.h(10)
        Item {
            width: parent.width; height: headingText.implicitHeight
            Text { id: headingText; objectName: "clockRosterHeading"; text: roster.vm.heading; color: Theme.text; font: Theme.font("titleMedium", Ui.sx) }
            AppIcon {
                objectName: "clockRosterClose"
                anchors.right: parent.right; name: "close"; size: Ui.r(18); color: Theme.mutedText
                MouseArea { anchors.fill: parent; anchors.margins: -Ui.r(8); onClicked: roster.closeRequested() }
            }
        }
        Text {
            objectName: "clockRosterEmpty"
            visible: roster.vm.rows.length === 0
            text: Loc.tr3("Nobody is clocked in yet", "目前無人打卡", "目前无人打卡")
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }
        ListView {
            id: list
            objectName: "clockRosterList"
            width: parent.width
            height: Math.min(contentHeight, Ui.h(320))
            clip: true
            spacing: Ui.h(8)
            model: roster.vm.rows
            delegate: Row {
                id: rosterRow
                required property var modelData
                objectName: "clockRosterRow_" + rosterRow.modelData.staffId
                spacing: Ui.w(10)
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Ui.r(8); height: width; radius: width / 2
                    color: parent.modelData.isSelf ? Theme.accent : Theme.success
                }
                Column {
                    Text { text: rosterRow.modelData.name; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("bodyLarge", Ui.sx) }
                    Text { text: rosterRow.modelData.detail; color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx) }
                }
            }
        }
        KitButton {
            objectName: "clockRosterToggle"
            width: parent.width
            filled: true
            text: Loc.tr3("Clock In / Out", "打卡上 / 下班", "打卡上 / 下班")
            onClicked: roster.clockToggleRequested()
        }
    }
}

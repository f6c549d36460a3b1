pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Who is busy, available or on leave, as a row of pills; "No active staff" for an empty list and
// nothing while the list loads or failed.
Item {
    id: strip
    objectName: "dashboardStaffStrip"
    required property DashboardOverviewViewModel vm
    height: Ui.h(56)

    Text {
        objectName: "noActiveStaff"
        visible: strip.vm.staffState === DashboardOverviewViewModel.StaffEmpty
        anchors.verticalCenter: parent.verticalCenter
        text: Loc.tr3("No active staff", "目前無在班員工", "目前无在班员工")
        color: Theme.mutedText; font: Theme.font("caption", Ui.sx)
    }
    ListView {
        anchors.left: parent.left; anchors.top: parent.top; anchors.bottom: parent.bottom
        anchors.right: viewAll.left; anchors.rightMargin: Ui.w(8)
        visible: strip.vm.staffState === DashboardOverviewViewModel.StaffPills
        orientation: ListView.Horizontal
        spacing: Ui.w(8)
        clip: true
        model: strip.vm.staffPills
        delegate: Rectangle {
            id: pill
            required property var modelData
            readonly property color dot: modelData.status === "busy" ? Theme.accent
                                         : modelData.status === "available" ? Theme.success : Theme.danger
            objectName: "staffPill-" + modelData.staffId
            width: Math.max(Ui.w(132), Math.min(Ui.w(200), pillRow.implicitWidth + Ui.w(20)))
            height: strip.height
            radius: height / 2
            color: modelData.status === "onLeave" ? Theme.withAlpha(Theme.danger, 0.06) : Theme.translucentCardFill
            border.width: modelData.stale ? 1.5 : 1
            border.color: modelData.stale ? Theme.warning : Theme.cardOutline
            MouseArea { anchors.fill: parent; onClicked: strip.vm.openStaffDay(pill.modelData.staffId) }
            Row {
                id: pillRow
                anchors.verticalCenter: parent.verticalCenter
                x: Ui.w(8)
                spacing: Ui.w(8)
                FrontDeskAvatar {
                    anchors.verticalCenter: parent.verticalCenter
                    size: Ui.r(36)
                    initials: pill.modelData.initials
                    fill: Theme.withAlpha(pill.dot, 0.18)
                    ink: pill.dot
                    Rectangle {
                        width: Ui.r(10); height: width; radius: width / 2
                        anchors.right: parent.right; anchors.bottom: parent.bottom
                        color: pill.dot; border.width: 1.5; border.color: Theme.cardSurface
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(Math.max(nameText.implicitWidth, lineText.implicitWidth), Ui.w(140))
                    Text {
                        id: nameText
                        width: parent.width
                        text: pill.modelData.name; textFormat: Text.PlainText; elide: Text.ElideRight
                        color: Theme.primaryText; font: Theme.font("labelStrong", Ui.sx)
                    }
                    Text {
                        id: lineText
                        objectName: "staffPillLine"
                        width: parent.width
                        text: pill.modelData.line; textFormat: Text.PlainText; elide: Text.ElideRight
                        color: Theme.mutedText; font: Theme.font("chip", Ui.sx)
                    }
                }
            }
        }
    }
    // The whole turn sheet, shown whatever the list's state.
    Rectangle {
        id: viewAll
        objectName: "staffViewAll"
        anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
        width: Ui.r(48); height: width; radius: width / 2
        color: Theme.withAlpha(Theme.accent, 0.10)
        Accessible.role: Accessible.Button
        Accessible.name: Loc.tr3("View all", "查看全部", "查看全部")
        AppIcon { anchors.centerIn: parent; name: "dashboard"; size: Ui.r(20); color: Theme.accent }
        MouseArea { anchors.fill: parent; onClicked: strip.vm.openTurnSheet() }
    }
}

import QtQuick
import Glimmerpad

// The signed-in staff member: a round avatar with the initials and the name. A tap toggles the
// shift popover under it.
Item {
    id: badge
    objectName: "userInfoBadge"
    required property ShiftBadgeViewModel vm
    readonly property bool open: popover.opened

    implicitWidth: vm.signedIn ? Math.max(Ui.r(48), row.implicitWidth) : 0
    implicitHeight: vm.signedIn ? Math.max(Ui.r(48), row.implicitHeight) : 0
    visible: vm.signedIn

    function toggle() {
        if (popover.opened) {
            popover.close()
            return
        }
        vm.openShiftPopover()
        popover.open()
    }

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: Ui.w(12)
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: Ui.r(40); height: width; radius: width / 2
            color: Theme.accent
            Text {
                objectName: "userInfoBadgeInitials"
                anchors.centerIn: parent
                text: badge.vm.initials
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.sansFamily
                font.weight: Font.DemiBold
                font.pixelSize: Ui.font(15)
            }
        }
        Text {
            objectName: "userInfoBadgeName"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Ui.w(180))
            elide: Text.ElideRight
            text: badge.vm.staffName
            textFormat: Text.PlainText
            color: Theme.dark ? "#F0EAE0" : "#111111"
            font.family: Theme.sansFamily
            font.weight: Font.DemiBold
            font.pixelSize: Ui.font(15)
        }
    }
    MouseArea { anchors.fill: parent; enabled: badge.vm.signedIn; onClicked: badge.toggle() }

    ShiftPopover {
        id: popover
        anchorItem: badge
        vm: badge.vm
    }
}

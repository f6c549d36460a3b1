import QtQuick
import Glimmerpad

// The signed-in staff member: a round avatar with the initials and the name. A tap toggles the
// shift popover under it.
Item {
    id: badge
    objectName: "userInfoBadge"
    required property ShiftBadgeViewModel vm
    readonly property bool open: vm.shiftPopoverOpen

    implicitWidth: vm.signedIn ? Math.max(Ui.r(48), row.implicitWidth) : 0
    implicitHeight: vm.signedIn ? Math.max(Ui.r(48), row.implicitHeight) : 0
    visible: vm.signedIn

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
                color: Theme.onBrand
                font: Theme.font("listTitle", Ui.sx)
            }
        }
        Text {
            objectName: "userInfoBadgeName"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Ui.w(180))
            elide: Text.ElideRight
            text: badge.vm.staffName
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("listTitle", Ui.sx)
        }
    }
    MouseArea { anchors.fill: parent; enabled: badge.vm.signedIn; onClicked: badge.vm.toggleShiftPopover(badge) }
}

import QtQuick
import Glimmerpad

// The right end of the top bar while a staff member is signed in: the cash-session pill, 16 units
// of space and the staff badge. Signed out it takes no space, and its popovers go with it.
Item {
    id: shiftBadge
    objectName: "shiftBadge"
    required property ShiftBadgeViewModel vm

    implicitWidth: vm.signedIn ? row.implicitWidth : 0
    implicitHeight: vm.signedIn ? row.implicitHeight : 0

    Loader {
        id: row
        active: shiftBadge.vm.signedIn
        sourceComponent: Row {
            spacing: Ui.w(16)
            ShiftStatusPill { anchors.verticalCenter: parent.verticalCenter; vm: shiftBadge.vm }
            UserInfoBadge { anchors.verticalCenter: parent.verticalCenter; vm: shiftBadge.vm }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The right end of the top bar while a staff member is signed in: the cash-session pill, 16 units
// of space and the staff badge. Signed out it takes no space, and its popovers go with it.
Item {
    id: shiftBadge
    objectName: "shiftBadge"
    required property ShiftBadgeViewModel vm
    // The pill and the badge while signed in.
    property Item content: null

    implicitWidth: vm.signedIn && content ? content.implicitWidth : 0
    implicitHeight: vm.signedIn && content ? content.implicitHeight : 0

    // A Repeater of one makes the row while signed in (Qt 6.4's Loader refuses a bound component).
    Repeater {
        model: shiftBadge.vm.signedIn ? 1 : 0
        onItemAdded: (index, item) => shiftBadge.content = item
        onItemRemoved: (index, item) => { if (shiftBadge.content === item) shiftBadge.content = null }
        delegate: Row {
            spacing: Ui.w(16)
            ShiftStatusPill { anchors.verticalCenter: parent.verticalCenter; vm: shiftBadge.vm }
            UserInfoBadge { anchors.verticalCenter: parent.verticalCenter; vm: shiftBadge.vm }
        }
    }
}

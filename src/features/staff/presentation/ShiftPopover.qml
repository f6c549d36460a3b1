import QtQuick
import Glimmerpad

// Under the staff badge: who is signed in, in shift mode today's shifts, a time off running now
// and the clock-in time, then "End Shift" or "End Session".
BadgePopover {
    id: popover
    objectName: "shiftPopover"
    designWidth: 260
    readonly property real innerWidth: Ui.w(designWidth) - Ui.r(28)

    Row {
        spacing: Ui.w(8)
        Text {
            objectName: "shiftPopoverName"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, popover.innerWidth - roleChip.width - Ui.w(8))
            elide: Text.ElideRight
            text: popover.vm ? popover.vm.staffName : ""
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("popoverName", Ui.sx)
        }
        Rectangle {
            id: roleChip
            objectName: "shiftPopoverRole"
            anchors.verticalCenter: parent.verticalCenter
            visible: roleText.text.length > 0
            width: visible ? roleText.implicitWidth + Ui.w(12) : 0
            height: roleText.implicitHeight + Ui.h(4)
            radius: Ui.r(6)
            color: Theme.softAccentFill
            Text {
                id: roleText
                anchors.centerIn: parent
                text: popover.vm ? popover.vm.roleName : ""
                textFormat: Text.PlainText
                color: Theme.accentText
                font: Theme.font("chip", Ui.sx)
            }
        }
    }

    Column {
        objectName: "shiftPopoverToday"
        visible: popover.vm && popover.vm.shiftMode
        width: popover.innerWidth
        spacing: Ui.h(8)
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
        Text {
            text: Loc.tr3("Today", "今天", "今天")
            color: Theme.mutedText
            font: Theme.font("captionStrong", Ui.sx)
        }
        Row {
            spacing: Ui.w(8)
            readonly property color tone: popover.vm && popover.vm.hasShiftToday ? Theme.onShift : Theme.mutedText
            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "clock"; size: Ui.r(16); color: parent.tone }
            Text {
                objectName: "shiftPopoverShifts"
                anchors.verticalCenter: parent.verticalCenter
                width: popover.innerWidth - Ui.r(16) - Ui.w(8)
                wrapMode: Text.Wrap
                text: popover.vm ? popover.vm.todayText : ""
                color: parent.tone
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
        Row {
            objectName: "shiftPopoverLeave"
            visible: popover.vm && popover.vm.onLeave
            spacing: Ui.w(8)
            readonly property color tone: popover.vm && popover.vm.hasLeaveColor ? popover.vm.leaveColor : Theme.leave
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Ui.r(8); height: width; radius: width / 2
                color: parent.tone
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Loc.tr3("On leave", "休假中", "休假中")
                color: parent.tone
                font: Theme.font("bodyMediumItalic", Ui.sx)
            }
        }
        Row {
            spacing: Ui.w(8)
            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "login"; size: Ui.r(16); color: Theme.mutedText }
            Text {
                objectName: "shiftPopoverClockedIn"
                anchors.verticalCenter: parent.verticalCenter
                text: popover.vm ? popover.vm.clockedInText : ""
                color: Theme.mutedText
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
    }

    Rectangle { width: popover.innerWidth; height: 1; color: Theme.divider }
    Rectangle {
        objectName: "shiftPopoverEnd"
        width: popover.innerWidth
        height: Ui.h(40)
        radius: Ui.r(8)
        color: endTap.pressed ? Theme.softAccentFill : Theme.clear
        Row {
            anchors.left: parent.left
            anchors.leftMargin: Ui.w(6)
            anchors.verticalCenter: parent.verticalCenter
            spacing: Ui.w(10)
            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "logout"; size: Ui.r(18); color: Theme.error }
            Text {
                objectName: "shiftPopoverEndText"
                anchors.verticalCenter: parent.verticalCenter
                text: popover.vm ? popover.vm.actionText : ""
                color: Theme.error
                font: Theme.font("rowAction", Ui.sx)
            }
        }
        MouseArea {
            id: endTap
            anchors.fill: parent
            onClicked: {
                const vm = popover.vm
                popover.close()
                vm.endSession()
            }
        }
    }
}

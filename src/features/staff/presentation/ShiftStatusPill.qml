import QtQuick
import Glimmerpad

// The cash-session pill: a dot, "On shift" / "Off" / "—" and a chevron. A tap toggles the session
// and clock popover under it.
Rectangle {
    id: pill
    objectName: "shiftStatusPill"
    required property ShiftBadgeViewModel vm
    readonly property bool open: vm.sessionPopoverOpen
    readonly property bool isOpen: vm.pillState === ShiftBadgeViewModel.Open
    readonly property color tone: isOpen ? Theme.onShift : Theme.offShiftText

    implicitWidth: row.implicitWidth + Ui.w(28)
    implicitHeight: Ui.h(48)
    radius: Ui.r(8)
    color: isOpen ? Theme.onShiftFill : Theme.offShiftFill
    Component.onCompleted: vm.refreshSession()

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(8)
        Rectangle {
            objectName: "shiftStatusPillDot"
            anchors.verticalCenter: parent.verticalCenter
            width: Ui.r(8); height: width; radius: width / 2
            color: pill.open ? Theme.accent : pill.tone
        }
        Text {
            objectName: "shiftStatusPillText"
            anchors.verticalCenter: parent.verticalCenter
            text: pill.vm.pillText
            color: pill.tone
            font: Theme.font("rowAction", Ui.sx)
        }
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron-down"
            size: Ui.r(16)
            color: pill.tone
        }
    }
    MouseArea { anchors.fill: parent; onClicked: pill.vm.toggleSessionPopover(pill) }
}

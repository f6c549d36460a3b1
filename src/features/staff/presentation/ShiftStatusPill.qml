import QtQuick
import Glimmerpad

// The cash-session pill: a dot, "On shift" / "Off" / "—" and a chevron. A tap toggles the session
// and clock popover under it.
Rectangle {
    id: pill
    objectName: "shiftStatusPill"
    required property ShiftBadgeViewModel vm
    // The open popover, none while closed.
    property var popover: null
    readonly property bool open: popover !== null
    readonly property bool isOpen: vm.pillState === ShiftBadgeViewModel.Open
    readonly property color tone: isOpen ? (Theme.dark ? "#6BAF7A" : "#2F7A57")
                                         : (Theme.dark ? "#9E9488" : "#3A3A3F")

    implicitWidth: row.implicitWidth + Ui.w(28)
    implicitHeight: Ui.h(48)
    radius: Ui.r(8)
    color: isOpen ? (Theme.dark ? Qt.rgba(0x6B / 255, 0xAF / 255, 0x7A / 255, 0.16) : "#E4F4EA")
                  : (Theme.dark ? "#332F27" : "#F4F4F4")
    Component.onCompleted: vm.refreshSession()

    function toggle() {
        if (popover) {
            popover.close()
            return
        }
        vm.openSessionPopover()
        const entry = popoverComponent.createObject(pill, { anchorItem: pill, vm: pill.vm })
        // A pill that left the screen has already taken its popover with it.
        entry.closed.connect(() => { if (!pill) return; if (pill.popover === entry) pill.popover = null; entry.destroy() })
        popover = entry
        entry.open()
    }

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
            font.family: Theme.sansFamily
            font.weight: Font.DemiBold
            font.pixelSize: Ui.font(14)
        }
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron-down"
            size: Ui.r(16)
            color: pill.tone
        }
    }
    MouseArea { anchors.fill: parent; onClicked: pill.toggle() }

    Component { id: popoverComponent; SessionClockPopover {} }
}

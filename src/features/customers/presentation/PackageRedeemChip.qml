import QtQuick
import Glimmerpad

// "Use package" on a cart service line: takes the first eligible package of the customer, or
// clears the one chosen. Shows nothing when the line cannot use a package.
Item {
    id: chip
    objectName: "packageRedeemChip"
    required property PackageRedeemChipModel vm
    visible: vm.shown
    implicitWidth: visible ? pill.implicitWidth : 0
    implicitHeight: visible ? pill.implicitHeight : 0
    PackageRedeemPill {
        id: pill
        selected: chip.vm.active
        label: { Loc.language; return chip.vm.label }
        onTapped: chip.vm.tap()
    }
}

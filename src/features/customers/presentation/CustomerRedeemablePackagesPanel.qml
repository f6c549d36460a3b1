pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The customer's packages that a service line can redeem now, one chip each. Shows nothing
// without a customer, while the packages load or when none is redeemable.
Flow {
    id: panel
    objectName: "customerRedeemablePackagesPanel"
    required property CustomerRedeemablePackagesPanelModel vm
    // The chips' texts are worded when read: read again when the language changes.
    readonly property var chips: { Loc.language; return panel.vm.chips }
    visible: chips.length > 0
    height: visible ? implicitHeight : 0
    spacing: Ui.w(Theme.spaceSm)
    Repeater {
        model: panel.chips
        delegate: PackageChip {
            required property var modelData
            objectName: "packageChip-" + modelData.packageId
            label: modelData.label
            periodPackage: modelData.periodPackage
            selected: modelData.selected
            enabled: modelData.enabled
            onTapped: panel.vm.tap(modelData.packageId)
        }
    }
}

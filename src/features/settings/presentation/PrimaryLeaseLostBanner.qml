import QtQuick
import Glimmerpad

// Tells the staff of a primary that cloud sync stopped because the device may have lost its
// Primary status, with the way to the device role page; takes no space when hidden.
Item {
    id: banner
    objectName: "primaryLeaseLostBanner"
    property PrimaryLeaseLostBannerViewModel vm

    readonly property bool shown: vm !== null && vm.visible
    visible: shown
    implicitHeight: shown ? bar.implicitHeight + Ui.h(8) : 0
    height: implicitHeight

    HeaderNoticeBar {
        id: bar
        x: Ui.w(16)
        y: Ui.h(8)
        width: banner.width - Ui.w(32)
        tone: HeaderNoticeBar.Tone.Error
        iconName: "warning"
        message: banner.vm ? banner.vm.message : ""
        actionLabel: banner.vm ? banner.vm.actionLabel : ""
        hasAction: true
        onAction: banner.vm.checkDeviceRole()
    }
}

import QtQuick
import Glimmerpad

// Asks the owner of a primary to activate the store's cloud account; takes no space when hidden.
Item {
    id: banner
    objectName: "cloudUploadBanner"
    property CloudUploadBannerViewModel vm

    readonly property bool shown: vm !== null && vm.visible
    visible: shown
    implicitHeight: shown ? bar.implicitHeight + Ui.h(8) : 0
    height: implicitHeight

    HeaderNoticeBar {
        id: bar
        x: Ui.w(16)
        y: Ui.h(8)
        width: banner.width - Ui.w(32)
        iconName: "cloud-upload"
        message: banner.vm ? banner.vm.message : ""
        actionLabel: banner.vm ? banner.vm.actionLabel : ""
        hasAction: true
        dismissible: true
        onAction: banner.vm.verify()
        onDismissed: banner.vm.dismiss()
    }
}

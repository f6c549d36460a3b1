import QtQuick
import Glimmerpad

// A spinner and one line while a data tool runs: neither a tap outside nor Escape closes it; it goes
// when the tool that opened it ends.
KitDialog {
    id: dialog
    objectName: "blockingLoaderDialog"
    required property BlockingLoaderModel vm
    dismissible: false
    panelWidth: Ui.w(360)

    Row {
        spacing: Ui.w(Theme.spaceLg)
        BusyIndicatorDots {
            anchors.verticalCenter: parent.verticalCenter
        }
        KitText {
            objectName: "blockingLoaderText"
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.vm ? dialog.vm.text : ""
            textStyle: "bodyLarge"
            color: Theme.text
        }
    }
}

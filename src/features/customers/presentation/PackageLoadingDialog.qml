import QtQuick
import QtQuick.Controls
import Glimmerpad

// A progress circle over the screen while a package's refund or void is priced on the primary. It
// goes when the flow that opened it drops its holder (`vm`); staff cannot close it.
KitDialog {
    id: dialog
    objectName: "packageLoadingDialog"
    property var vm
    dismissible: false
    panelWidth: Ui.w(120)
    BusyIndicator {
        objectName: "packageLoadingSpinner"
        anchors.horizontalCenter: parent.horizontalCenter
        running: true
        palette.dark: Theme.accent
    }
}

import QtQuick
import QtQuick.Controls
import Glimmerpad

// The footer of a completed appointment: why it cannot be reopened, when it cannot, and "Reopen".
// While the sheet is busy it shows progress instead.
Column {
    id: footer
    objectName: "apptReopenFooter"
    required property ApptReopenViewModel vm
    spacing: Ui.h(Theme.spaceSm)

    Component.onCompleted: vm.load()

    Text {
        objectName: "apptReopenReason"
        visible: !footer.vm.busy && footer.vm.reasonText.length > 0
        width: parent.width
        wrapMode: Text.Wrap
        text: footer.vm.reasonText
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    ApptActionButton {
        objectName: "apptReopenButton"
        visible: !footer.vm.busy && footer.vm.canReopen
        width: parent.width
        label: Loc.tr3("Reopen", "重新開啟", "重新开启")
        icon: "undo"
        isPrimary: true
        onTap: footer.vm.reopen()
    }
    Rectangle {
        objectName: "apptReopenButtonDisabled"
        visible: !footer.vm.busy && !footer.vm.canReopen
        width: parent.width
        height: 56
        radius: Ui.r(Theme.radiusLg)
        color: Theme.withAlpha(Theme.mutedText, 0.16)
        Accessible.role: Accessible.Button
        Accessible.name: Loc.tr3("Reopen", "重新開啟", "重新开启")
        Accessible.ignored: false
        activeFocusOnTab: false
        Text {
            anchors.centerIn: parent
            text: Loc.tr3("Reopen", "重新開啟", "重新开启")
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("bodyStrong", Ui.sx)
        }
    }
    BusyIndicator {
        objectName: "apptReopenBusy"
        visible: footer.vm.busy
        running: visible
        anchors.horizontalCenter: parent.horizontalCenter
    }
}

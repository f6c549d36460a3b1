import QtQuick
import QtQuick.Controls
import Glimmerpad

// Asks before a resource is deactivated, with what still uses it once that is known: true only for
// "Disable". Nothing it shows blocks the deactivation.
KitDialog {
    id: dialog
    objectName: "deleteResourceDialog"
    required property ResourcesScreenViewModel vm
    property string resourceName
    panelWidth: Math.min(Ui.w(420), 420 * Ui.sr)
    title: resourceName

    Row {
        width: Ui.w(360)
        spacing: Ui.w(10)
        BusyIndicator {
            visible: (dialog.vm !== null && dialog.vm.usageLoading)
            running: visible
            width: Ui.r(20)
            height: Ui.r(20)
        }
        Text {
            objectName: "deleteResourceBody"
            width: parent.width - ((dialog.vm !== null && dialog.vm.usageLoading) ? Ui.r(30) : 0)
            wrapMode: Text.WordWrap
            text: dialog.vm ? dialog.vm.usageText : ""
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
    DialogActionsRow {
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        secondaryName: "deleteResourceCancel"
        primaryLabel: Loc.tr3("Disable", "停用", "停用")
        primaryName: "deleteResourceConfirm"
        primaryDanger: true
        onSecondaryClicked: dialog.answer(false)
        onPrimaryClicked: dialog.answer(true)
    }
}

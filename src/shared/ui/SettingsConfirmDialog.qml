import QtQuick
import Glimmerpad

// A settings confirmation: a warning icon with the title, the message, "Cancel" and the confirm
// button in the destructive style. A tap outside does not close it; it answers true only for the
// confirm button.
KitDialog {
    id: dialog
    objectName: "settingsConfirmDialog"
    // Beside the warning icon (the frame's own title stays empty).
    property string heading
    property string message
    property string confirmLabel
    // Empty for "Cancel".
    property string cancelLabel
    dismissible: false
    title: ""

    Row {
        width: parent.width
        spacing: Ui.w(Theme.spaceMd)
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "warning"
            size: Ui.r(24)
            color: Theme.error
        }
        Text {
            objectName: "settingsConfirmTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - Ui.r(24) - parent.spacing
            text: dialog.heading
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font: Theme.font("dialogTitle", Ui.sx)
        }
    }
    Text {
        objectName: "settingsConfirmMessage"
        width: parent.width
        text: dialog.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("bodyMedium", Ui.sx)
    }
    DialogActionsRow {
        secondaryLabel: dialog.cancelLabel.length > 0 ? dialog.cancelLabel : Loc.cancel
        primaryLabel: dialog.confirmLabel
        primaryDanger: true
        secondaryName: "settingsConfirmCancel"
        primaryName: "settingsConfirmConfirm"
        onSecondaryClicked: dialog.answer(false)
        onPrimaryClicked: dialog.answer(true)
    }
}

import QtQuick
import Glimmerpad

// Asks whether to send a money write again after the primary did not answer. A tap outside does
// not close it. `finished(retry)` answers true for "Retry recording", false otherwise.
KitDialog {
    id: dialog
    objectName: "retryRecordingDialog"
    property string message: MoneyCommitTexts.mayBeRecorded()
    property string messageKey: "mayBeRecorded"
    property string retryKey: "retryRecording"
    signal finished(bool retry)
    dismissible: false
    onDismissed: finished(false)

    Text {
        objectName: dialog.messageKey
        width: parent.width
        text: dialog.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font: Theme.font("bodyLarge", Ui.sx)
    }
    DialogActionsRow {
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        primaryLabel: Loc.tr3("Retry recording", "重試記錄", "重试记录")
        primaryName: dialog.retryKey
        secondaryName: "retryRecordingCancel"
        onSecondaryClicked: { dialog.answer(false); dialog.finished(false) }
        onPrimaryClicked: { dialog.answer(true); dialog.finished(true) }
    }
}

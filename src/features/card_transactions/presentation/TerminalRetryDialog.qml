import QtQuick
import Glimmerpad

// After the card terminal declined a card operation: what failed, the transaction it concerns,
// what did not change and the terminal's reason, with "Cancel" and the retry button. It answers
// true only for the retry button; a tap outside closes it and nothing runs.
KitDialog {
    id: dialog
    objectName: "terminalRetryDialog"
    // [{text, strong}]: the transaction the operation concerned, first.
    property var details: []
    property string subtitle
    property string message
    property string retryLabel

    Column {
        width: parent.width
        spacing: Ui.h(Theme.spaceSm)
        Column {
            objectName: "terminalRetryDetails"
            width: parent.width
            spacing: Ui.h(Theme.spaceXs)
            Repeater {
                model: dialog.details
                delegate: Text {
                    required property var modelData
                    required property int index
                    objectName: "terminalRetryDetail-" + index
                    width: parent ? parent.width : 0
                    text: modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: modelData.strong ? Theme.primaryText : Theme.secondaryText
                    font: Theme.font(modelData.strong ? "bodyBold" : "bodyMedium", Ui.sx)
                }
            }
        }
        Text {
            objectName: "terminalRetrySubtitle"
            width: parent.width
            text: dialog.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.secondaryText
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
    Rectangle {
        width: parent.width
        height: messageText.implicitHeight + 2 * Ui.h(Theme.spaceMd)
        radius: Ui.r(Theme.radiusLg)
        color: Theme.withAlpha(Theme.error, 0.10)
        Text {
            id: messageText
            objectName: "terminalRetryMessage"
            x: Ui.w(Theme.spaceLg)
            y: Ui.h(Theme.spaceMd)
            width: parent.width - 2 * Ui.w(Theme.spaceLg)
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.error
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
    DialogActionsRow {
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        primaryLabel: dialog.retryLabel
        secondaryName: "terminalRetryCancel"
        primaryName: "terminalRetryRetry"
        onSecondaryClicked: dialog.answer(false)
        onPrimaryClicked: dialog.answer(true)
    }
}

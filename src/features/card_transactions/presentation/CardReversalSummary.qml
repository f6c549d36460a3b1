import QtQuick
import Glimmerpad

// What a voided sale or a refund row shows in the panel instead of its actions: the reversal, the
// original sale, and the result in green.
Column {
    id: summary
    objectName: "cardReversalSummary"
    required property CardReversalPanel vm
    spacing: Ui.h(Theme.spaceSm)

    Text {
        objectName: "cardReversalSummaryHeading"
        width: parent.width
        text: summary.vm.summaryHeading
        textFormat: Text.PlainText
        color: Theme.secondaryText
        font: Theme.font("labelStrong", Ui.sx)
    }
    Text {
        objectName: "cardReversalSummaryAmount"
        width: parent.width
        text: summary.vm.summaryAmount
        textFormat: Text.PlainText
        color: Theme.error
        font: Theme.font("displayMedium", Ui.sx)
    }
    Column {
        width: parent.width
        visible: summary.vm.summaryOriginal !== ""
        spacing: Ui.h(2)
        Text {
            text: summary.vm.summaryOriginalLabel
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("caption", Ui.sx)
        }
        Text {
            objectName: "cardReversalSummaryOriginal"
            width: parent.width
            text: summary.vm.summaryOriginal
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
    Rectangle {
        objectName: "cardReversalSummaryResult"
        width: parent.width
        height: result.implicitHeight + 2 * Ui.h(Theme.spaceMd)
        radius: Ui.r(Theme.radiusMd)
        color: Theme.withAlpha(Theme.success, 0.12)
        border.width: 1
        border.color: Theme.withAlpha(Theme.success, 0.35)
        Column {
            id: result
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: Ui.w(Theme.spaceMd)
            spacing: Ui.h(Theme.spaceXs)
            Text {
                objectName: "cardReversalSummaryResultText"
                width: parent.width
                text: summary.vm.summaryResult
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.success
                font: Theme.font("bodyStrong", Ui.sx)
            }
            Text {
                objectName: "cardReversalSummaryVoidNote"
                width: parent.width
                visible: text !== ""
                text: summary.vm.summaryVoidNote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.success
                font: Theme.font("caption", Ui.sx)
            }
        }
    }
}

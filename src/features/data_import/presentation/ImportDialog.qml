pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The data import running over the dashboard: one card per job with its progress, then its counts
// and, on request, its failed rows. Nothing closes it but "Done", shown once every job has ended.
Popup {
    id: dialog
    objectName: "importDialog"
    required property ImportDialogController controller
    signal result(var value)
    property bool answered: false
    property bool standAside: false

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : Ui.w(1280)
    height: parent ? parent.height : Ui.h(800)
    modal: true
    dim: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    Overlay.modal: Rectangle { color: Theme.scrim }
    background: Rectangle { color: Theme.surface }
    onClosed: if (!answered) { answered = true; result(undefined) }

    function finish() {
        if (answered)
            return
        answered = true
        close()
        result(true)
    }

    contentItem: Flickable {
        id: scroller
        clip: true
        contentHeight: column.height + Ui.h(48) * 2
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: Math.min(Ui.w(560), scroller.width - Ui.w(48))
            x: (scroller.width - width) / 2
            y: Ui.h(48)
            spacing: Ui.h(16)

            KitText {
                objectName: "importDialogTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textStyle: "dialogTitle"
                text: dialog.controller.title
            }
            KitText {
                objectName: "importDialogRunningLine"
                width: parent.width
                visible: !dialog.controller.finished
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.mutedText
                text: dialog.controller.runningLine
            }
            Repeater {
                model: dialog.controller.jobs
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    required property int index
                    objectName: "importJobCard_" + index
                    width: column.width
                    height: cardColumn.height + Ui.h(32)
                    radius: Ui.r(Theme.radiusLg)
                    color: Theme.cardSurface
                    border.width: 1
                    border.color: Theme.cardOutline

                    Column {
                        id: cardColumn
                        x: Ui.w(16)
                        y: Ui.h(16)
                        width: parent.width - Ui.w(32)
                        spacing: Ui.h(8)
                        Item {
                            width: parent.width
                            height: kindLabel.height
                            KitText {
                                id: kindLabel
                                objectName: "importJobKind"
                                width: parent.width - Ui.w(48)
                                textStyle: "titleMedium"
                                font.bold: true
                                text: card.modelData.kind
                            }
                            BusyIndicatorDots {
                                objectName: "importJobSpinner"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                visible: card.modelData.busy
                            }
                        }
                        KitText {
                            objectName: "importJobSummary"
                            width: parent.width
                            visible: card.modelData.summary.length > 0
                            wrapMode: Text.Wrap
                            text: card.modelData.summary
                        }
                        KitText {
                            objectName: "importJobPhase"
                            width: parent.width
                            visible: card.modelData.phaseText.length > 0
                            wrapMode: Text.Wrap
                            color: card.modelData.phaseIsError ? Theme.error : Theme.mutedText
                            text: card.modelData.phaseText
                        }
                        KitButton {
                            objectName: "importJobToggle"
                            visible: card.modelData.toggleText.length > 0
                            text: card.modelData.toggleText
                            onClicked: dialog.controller.toggleFailedRows(card.modelData.jobId)
                        }
                        Repeater {
                            model: card.modelData.failedLines
                            delegate: KitText {
                                required property string modelData
                                objectName: "importFailedRow"
                                width: cardColumn.width
                                wrapMode: Text.Wrap
                                color: Theme.error
                                text: modelData
                            }
                        }
                    }
                }
            }
            KitButton {
                objectName: "importDialogDone"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: dialog.controller.finished
                filled: true
                text: dialog.controller.doneText
                onClicked: dialog.finish()
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// Other open tickets of the session pulled into this one: pick, review, merge.
KitDialog {
    id: dialog
    objectName: "mergeTicketDialog"
    required property MergeDialogViewModel vm
    readonly property var t: dialog.vm.texts

    title: dialog.t.title
    dismissible: !dialog.vm.merging
    panelWidth: Math.min(Ui.w(560), parent ? parent.width - Ui.w(80) : Ui.w(560))

    Connections {
        target: dialog.vm
        function onClosed() { dialog.answer(true) }
    }
    onDismissed: dialog.vm.cancel()

    // The picker.
    Item {
        visible: !dialog.vm.review && dialog.vm.candidates.length > 0
        width: parent.width
        height: Ui.h(40)
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.t.choose
            textFormat: Text.PlainText
            color: Theme.mutedText
            font: Theme.font("labelLarge", Ui.sx)
        }
        KitButton {
            objectName: "mergeSelectAll"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.t.selectAll
            onClicked: dialog.vm.toggleAll()
        }
    }
    ListView {
        id: candidates
        objectName: "mergeCandidates"
        visible: !dialog.vm.review && dialog.vm.candidates.length > 0
        width: parent.width
        height: Math.min(Ui.h(320), contentHeight)
        clip: true
        spacing: Ui.h(4)
        model: dialog.vm.candidates
        delegate: Rectangle {
            id: candidate
            required property var modelData
            objectName: "mergeCandidate_" + modelData.ticketId
            width: candidates.width
            height: Ui.h(48)
            radius: Ui.r(8)
            color: modelData.selected ? Theme.softAccentFill : Theme.clear
            border.width: 1
            border.color: modelData.selected ? Theme.accent : Theme.controlOutline
            Rectangle {
                id: box
                anchors.left: parent.left
                anchors.leftMargin: Ui.w(12)
                anchors.verticalCenter: parent.verticalCenter
                width: Ui.r(20)
                height: Ui.r(20)
                radius: Ui.r(4)
                color: candidate.modelData.selected ? Theme.accent : Theme.clear
                border.width: 2
                border.color: candidate.modelData.selected ? Theme.accent : Theme.controlOutline
                Text {
                    anchors.centerIn: parent
                    visible: candidate.modelData.selected
                    text: "✓"
                    color: Theme.onPrimary
                    font: Theme.font("captionStrong", Ui.sx)
                }
            }
            Row {
                anchors.left: box.right
                anchors.leftMargin: Ui.w(12)
                anchors.verticalCenter: parent.verticalCenter
                spacing: Ui.w(12)
                Text {
                    text: candidate.modelData.number
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("titleSmall", Ui.sx)
                }
                Text {
                    text: candidate.modelData.status
                    textFormat: Text.PlainText
                    color: Theme.accent
                    font: Theme.font("captionStrong", Ui.sx)
                }
                Text {
                    text: candidate.modelData.staff
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: dialog.vm.toggle(candidate.modelData.ticketId)
            }
        }
    }
    Text {
        visible: !dialog.vm.review && dialog.vm.overLimit
        text: dialog.t.limit
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
    Text {
        objectName: "mergeNoCandidates"
        visible: !dialog.vm.review && dialog.vm.candidates.length === 0
        text: dialog.t.none
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("bodyLarge", Ui.sx)
    }
    Text {
        visible: !dialog.vm.review && dialog.vm.certificatesLeftOut
        width: parent.width
        wrapMode: Text.Wrap
        text: dialog.t.certificates
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }
    DialogActionsRow {
        visible: !dialog.vm.review && dialog.vm.candidates.length > 0
        width: parent.width
        secondaryLabel: dialog.t.cancel
        primaryLabel: dialog.t.next
        primaryEnabled: dialog.vm.canNext
        secondaryName: "mergeCancel"
        primaryName: "mergeNext"
        onSecondaryClicked: dialog.vm.cancel()
        onPrimaryClicked: dialog.vm.next()
    }

    // The review.
    Repeater {
        model: dialog.vm.review ? dialog.vm.reviewLines : []
        delegate: Text {
            required property var modelData
            width: parent ? parent.width : 0
            wrapMode: Text.Wrap
            text: modelData
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("bodyMedium", Ui.sx)
        }
    }
    Rectangle {
        objectName: "mergeDroppedCustomers"
        visible: dialog.vm.review && dialog.vm.droppedLines.length > 0
        width: parent.width
        height: dropped.implicitHeight + Ui.h(20)
        radius: Ui.r(8)
        color: Theme.noticeWarningFill
        Column {
            id: dropped
            x: Ui.w(12)
            y: Ui.h(10)
            width: parent.width - Ui.w(24)
            spacing: Ui.h(4)
            Repeater {
                model: dialog.vm.droppedLines
                delegate: Text {
                    required property var modelData
                    width: dropped.width
                    wrapMode: Text.Wrap
                    text: modelData
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("caption", Ui.sx)
                }
            }
        }
    }
    DialogActionsRow {
        visible: dialog.vm.review
        width: parent.width
        secondaryLabel: dialog.t.back
        secondaryEnabled: !dialog.vm.merging
        primaryLabel: dialog.vm.merging ? "…" : dialog.t.confirm
        primaryEnabled: !dialog.vm.merging
        secondaryName: "mergeBack"
        primaryName: "mergeConfirm"
        onSecondaryClicked: dialog.vm.back()
        onPrimaryClicked: dialog.vm.confirm()
    }
}

import QtQuick
import Glimmerpad

// Stands in place of Refund and Void while a card refund of the sale is not recorded: why they are
// hidden, with "Retry" when the primary could not be asked and "Clear (manager)" once the hold is
// stale. Shows nothing while loading or when there is no hold.
Column {
    id: note
    objectName: "cardReversalHoldNote"
    required property CardReversalHoldNoteModel vm
    readonly property bool showing: vm.status === CardReversalHoldNoteModel.Failed
                                    || vm.status === CardReversalHoldNoteModel.Held
                                    || vm.status === CardReversalHoldNoteModel.Stale
    visible: showing
    width: parent ? parent.width : implicitWidth
    height: showing ? implicitHeight : 0
    spacing: Ui.h(2)

    component NoteAction: Item {
        id: action
        property string label
        signal clicked()
        implicitWidth: Math.max(Ui.w(48), actionText.implicitWidth + Ui.w(16))
        implicitHeight: Ui.h(48)
        opacity: enabled ? 1 : 0.5
        Text {
            id: actionText
            anchors.centerIn: parent
            text: action.label
            textFormat: Text.PlainText
            color: Theme.accent
            font: Theme.font("captionStrong", Ui.sx)
        }
        MouseArea { anchors.fill: parent; enabled: action.enabled; onClicked: action.clicked() }
    }

    Text {
        objectName: "cardReversalHoldNoteText"
        width: parent.width
        text: note.vm.status === CardReversalHoldNoteModel.Failed ? note.vm.failedText : note.vm.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.warning
        font: Theme.font("caption", Ui.sx)
    }
    NoteAction {
        objectName: "cardReversalHoldNoteRetry"
        visible: note.vm.status === CardReversalHoldNoteModel.Failed
        label: note.vm.retryLabel
        onClicked: note.vm.retry()
    }
    NoteAction {
        objectName: "cardReversalHoldNoteClear"
        visible: note.vm.status === CardReversalHoldNoteModel.Stale
        enabled: !note.vm.busy
        label: note.vm.clearLabel
        onClicked: note.vm.clearHold()
    }
}

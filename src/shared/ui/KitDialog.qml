import QtQuick
import QtQuick.Controls
import Glimmerpad

// The frame of the kit's dialogs: a card on the overlay with a title and the caller's content.
// A tap outside closes it when `dismissible`; `dismissed()` then tells the owner (no answer).
Popup {
    id: dialog
    property string title
    property bool dismissible: true
    property real panelWidth: Ui.w(520)
    default property alias content: body.data
    signal dismissed()
    // The value the dialog closes with; undefined when it was closed without one.
    signal result(var value)
    // Set by the owner before it closes the dialog with an answer.
    property bool answered: false

    // The height of the window the on-screen keyboard covers: while it is up the dialog is centred
    // in the room above it and kept 8 units from the top.
    property real keyboardInset: TextEditing.keyboardHeight

    parent: Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: !parent ? 0 : keyboardInset > 0 ? Math.max(Ui.h(8), (parent.height - keyboardInset - height) / 2)
                                       : (parent.height - height) / 2
    // Set by the dialog host while a sale's checkout, which stands beneath the dialogs, is up over
    // this dialog; `holdAside` is the owner's own reason (a ticket's checkout being opened). Aside,
    // the dialog stays open but takes no room, no tap and no key, and comes back as it was.
    property bool standAside: false
    property bool holdAside: false
    readonly property bool aside: standAside || holdAside
    modal: !aside
    dim: !aside
    closePolicy: aside ? Popup.NoAutoClose
                       : dismissible ? (Popup.CloseOnPressOutside | Popup.CloseOnEscape) : Popup.NoAutoClose
    opacity: aside ? 0 : 1
    enabled: !aside
    padding: Ui.r(Theme.space4xl)
    width: aside ? 0 : panelWidth
    height: aside ? 0 : implicitHeight
    Overlay.modal: Rectangle { color: Theme.scrim }
    background: Rectangle {
        radius: Ui.r(Theme.radius2xl)
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.cardOutline
    }
    // A dismissal may itself answer (a view-model closing with no value): one result only.
    onClosed: if (!answered) { dismissed(); if (!answered) { answered = true; result(undefined) } }
    onOpened: answered = false

    function answer(value) {
        if (answered)
            return
        answered = true
        close()
        result(value)
    }

    contentItem: Column {
        visible: !dialog.aside
        spacing: Ui.h(Theme.spaceXl)
        Text {
            objectName: "kitDialogTitle"
            width: parent.width
            visible: dialog.title.length > 0
            text: dialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font: Theme.font("dialogTitle", Ui.sx)
        }
        Column {
            id: body
            width: parent.width
            spacing: Ui.h(Theme.spaceLg)
        }
    }
}

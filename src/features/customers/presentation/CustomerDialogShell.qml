import QtQuick
import Glimmerpad

// The frame of the customer dialogs: a centred card over a dimmed backdrop with its title, a close
// control, the body and an action row. The backdrop and the close control close it.
// Opened on the dialog host, it answers through `result(value)`: the dialog calls `answer(value)`
// once its view-model is done; `close()` from the host (at sign-out) asks it to close.
Item {
    id: shell
    property string title
    property real cardWidth: Ui.w(560)
    // The close control's key.
    property string closeKey: "customerDialogClose"
    // A card of this height whose body manages its own lists; 0: as tall as its content.
    property real fixedHeight: 0
    default property alias body: column.data
    property alias actions: actionRow.data
    property alias leading: leadingRow.data
    signal closeRequested()
    // The value the dialog closes with; undefined when it was closed without one.
    signal result(var value)
    property bool answered: false
    anchors.fill: parent
    z: 60

    // Shown as soon as it is on the overlay: nothing more to do than a dialog's own `opened()`.
    signal opened()
    function open() { opened() }
    function close() { if (!answered) closeRequested() }
    function answer(value) {
        if (answered)
            return
        answered = true
        result(value)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.scrim
        MouseArea { anchors.fill: parent; onClicked: shell.closeRequested() }
    }
    Rectangle {
        id: card
        anchors.centerIn: parent
        width: shell.cardWidth
        height: shell.fixedHeight > 0 ? shell.fixedHeight : column.implicitHeight + Ui.h(170)
        radius: Ui.r(Theme.radius2xl)
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.cardOutline
        MouseArea { anchors.fill: parent }
        Text {
            id: heading
            objectName: "customerDialogTitle"
            x: Ui.w(24); y: Ui.h(22)
            text: shell.title
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("sheetTitle", Ui.sx)
        }
        Text {
            objectName: shell.closeKey
            anchors { right: parent.right; rightMargin: Ui.w(22); verticalCenter: heading.verticalCenter }
            text: "✕"
            color: Theme.mutedText
            font: Theme.font("heading", Ui.sx)
            MouseArea { anchors.fill: parent; anchors.margins: -Ui.r(14); onClicked: shell.closeRequested() }
        }
        Column {
            id: column
            // Menus opened in the body lie over the action row.
            z: 1
            anchors { top: heading.bottom; topMargin: Ui.h(18); left: parent.left; right: parent.right; leftMargin: Ui.w(Theme.space4xl); rightMargin: Ui.w(Theme.space4xl) }
            spacing: Ui.h(Theme.spaceMd)
        }
        Row {
            id: leadingRow
            anchors { left: parent.left; leftMargin: Ui.w(Theme.space4xl); bottom: parent.bottom; bottomMargin: Ui.h(Theme.space3xl) }
        }
        Row {
            id: actionRow
            anchors { right: parent.right; rightMargin: Ui.w(Theme.space4xl); bottom: parent.bottom; bottomMargin: Ui.h(Theme.space3xl) }
            spacing: Ui.w(Theme.spaceLg)
        }
    }
}

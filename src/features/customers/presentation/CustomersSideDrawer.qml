import QtQuick
import Glimmerpad

// The side drawer frame of the customer screens: a panel from the right over a dimmed backdrop,
// a title with a close control, the body, and a footer with a secondary and a primary button.
// Opened on the dialog host, it answers through `result(value)` as the customer dialogs do
// (CustomerDialogShell.qml).
Item {
    id: drawer
    property string title
    property string secondaryText
    property string primaryText
    property bool primaryEnabled: true
    property string primaryKey
    default property alias body: column.data
    signal closeRequested()
    signal secondary()
    signal primary()
    signal result(var value)
    property bool answered: false
    anchors.fill: parent
    z: 50

    function open() {}
    function close() { if (!answered) closeRequested() }
    function answer(value) {
        if (answered)
            return
        answered = true
        result(value)
    }

    Rectangle {
        objectName: "customersDrawerBarrier"
        anchors.fill: parent
        color: Theme.scrim
        // The wheel over the drawer scrolls nothing behind it.
        MouseArea { anchors.fill: parent; onClicked: drawer.closeRequested(); onWheel: (wheel) => wheel.accepted = true }
    }
    Rectangle {
        id: panel
        objectName: "customersSideDrawer"
        anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
        width: Ui.w(420)
        color: Theme.cardSurface
        MouseArea { anchors.fill: parent; onWheel: (wheel) => wheel.accepted = true }
        Text {
            id: heading
            x: Ui.w(24); y: Ui.h(24)
            text: drawer.title
            color: Theme.text
            font: Theme.font("brandName", Ui.sx)
        }
        Text {
            objectName: "customersDrawerClose"
            anchors { right: parent.right; rightMargin: Ui.w(Theme.space4xl); verticalCenter: heading.verticalCenter }
            text: "✕"
            color: Theme.mutedText
            font: Theme.font("heading", Ui.sx)
            MouseArea { anchors.fill: parent; anchors.margins: -Ui.r(14); onClicked: drawer.closeRequested() }
        }
        Flickable {
            anchors { top: heading.bottom; topMargin: Ui.h(Theme.space3xl); left: parent.left; right: parent.right; bottom: footer.top }
            leftMargin: Ui.w(Theme.space4xl); rightMargin: Ui.w(Theme.space4xl)
            contentHeight: column.implicitHeight
            clip: true
            Column {
                id: column
                width: panel.width - Ui.w(48)
                spacing: Ui.h(Theme.spaceXs)
            }
        }
        Rectangle {
            id: footer
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: Ui.h(84)
            color: Theme.cardSurface
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
            Row {
                anchors.centerIn: parent
                spacing: Ui.w(Theme.spaceLg)
                KitButton {
                    objectName: "customersDrawerSecondary"
                    width: Ui.w(176)
                    text: drawer.secondaryText
                    onClicked: drawer.secondary()
                }
                KitButton {
                    objectName: drawer.primaryKey
                    width: Ui.w(176)
                    filled: true
                    enabled: drawer.primaryEnabled
                    text: drawer.primaryText
                    onClicked: drawer.primary()
                }
            }
        }
    }
}

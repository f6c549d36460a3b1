pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// Sets or clears the resource of one service line.
KitDialog {
    id: dialog
    required property TicketResourcePickerViewModel vm
    // The dialog's words (a map of texts; its keys are read as they are).
    readonly property var texts: dialog.vm.texts
    objectName: "ticketResourcePicker"
    panelWidth: Ui.w(460)

    Connections {
        target: dialog.vm
        function onCloseRequested() { dialog.answer(true) }
    }

    Item {
        width: parent.width; height: Ui.h(44)
        AppIcon { id: seat; anchors.verticalCenter: parent.verticalCenter; name: "devices"; color: Theme.accent; size: Ui.r(22) }
        Column {
            anchors { left: seat.right; leftMargin: Ui.w(10); right: closeButton.left; rightMargin: Ui.w(10); verticalCenter: parent.verticalCenter }
            Text { text: dialog.texts.title; color: Theme.text; font: Theme.font("dialogTitle", Ui.sx) }
            Text { width: parent.width; elide: Text.ElideRight; text: dialog.texts.subtitle; textFormat: Text.PlainText; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
        }
        Rectangle {
            id: closeButton
            objectName: "ticketResourcePickerClose"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            width: Ui.w(34); height: width; radius: width / 2
            color: Theme.raisedFill
            AppIcon { anchors.centerIn: parent; name: "close"; color: Theme.mutedText; size: Ui.r(14) }
            MouseArea { anchors.fill: parent; onClicked: dialog.vm.close() }
        }
    }
    Rectangle { width: parent.width; height: 1; color: Theme.divider }

    Item {
        width: parent.width; height: Ui.h(280)
        BusyIndicator { anchors.centerIn: parent; running: dialog.vm.state === "loading"; visible: running }
        Text {
            objectName: "ticketResourcePickerFailed"
            visible: dialog.vm.state === "failed"
            anchors.centerIn: parent
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: dialog.texts.failed
            color: Theme.error
            font: Theme.font("bodyMedium", Ui.sx)
        }
        ListView {
            id: tiles
            anchors.fill: parent
            visible: dialog.vm.state === "ready"
            clip: true
            spacing: Ui.h(6)
            model: dialog.vm.tiles
            delegate: Rectangle {
                id: tile
                required property var modelData
                objectName: "ticketResourceTile-" + tile.modelData.id
                width: tiles.width; height: Ui.h(50); radius: Ui.r(10)
                color: tile.modelData.selected ? Theme.softAccentFill : Theme.cardSurface
                border.width: 1; border.color: tile.modelData.selected ? Theme.accent : Theme.cardOutline
                Row {
                    x: Ui.w(12); anchors.verticalCenter: parent.verticalCenter
                    spacing: Ui.w(8)
                    AppIcon { visible: tile.modelData.none; anchors.verticalCenter: parent.verticalCenter; name: "block"; color: Theme.mutedText; size: Ui.r(16) }
                    Rectangle {
                        visible: !tile.modelData.none
                        anchors.verticalCenter: parent.verticalCenter
                        width: Ui.r(8); height: width; radius: width / 2
                        color: tile.modelData.inUse ? Theme.warning : Theme.success
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        Text { text: tile.modelData.label; textFormat: Text.PlainText; color: tile.modelData.selected ? Theme.accentText : Theme.text; font: Theme.font(tile.modelData.selected ? "bodyCompactBold" : "bodyCompact", Ui.sx) }
                        Text { visible: tile.modelData.inUse; text: dialog.texts.inUse; color: Theme.warning; font: Theme.font("chip", Ui.sx) }
                    }
                }
                AppIcon { visible: tile.modelData.selected; anchors { right: parent.right; rightMargin: Ui.w(12); verticalCenter: parent.verticalCenter } name: "check"; color: Theme.accent; size: Ui.r(18) }
                MouseArea { anchors.fill: parent; onClicked: dialog.vm.pick(tile.modelData.id) }
            }
        }
    }
}

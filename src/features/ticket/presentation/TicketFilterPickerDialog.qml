pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The staff or service choice of the ticket list: "all" and one row per entry, ticked as chosen.
KitDialog {
    id: dialog
    required property TicketFilterPickerViewModel vm
    // The dialog's words (a map of texts; its keys are read as they are).
    readonly property var texts: vm.texts
    objectName: "ticketFilterPicker"
    panelWidth: Ui.w(360)
    onDismissed: vm.cancel()

    Connections {
        target: dialog.vm
        function onFinished() { dialog.answer(dialog.vm.kind) }
    }

    Row {
        spacing: Ui.w(8)
        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: dialog.vm.kind === "staff" ? "people" : "sparkle"; color: Theme.accent; size: Ui.r(20) }
        Text { anchors.verticalCenter: parent.verticalCenter; text: dialog.texts.title; color: Theme.text; font: Theme.font("dialogTitle", Ui.sx) }
    }
    Rectangle { width: parent.width; height: 1; color: Theme.divider }

    Item {
        visible: dialog.vm.state === "loading"
        width: parent.width; height: Ui.h(120)
        Text { anchors.centerIn: parent; text: "…"; color: Theme.mutedText; font: Theme.font("headline", Ui.sx) }
    }
    Text {
        objectName: "ticketFilterPickerError"
        visible: dialog.vm.state === "failed"
        width: parent.width
        wrapMode: Text.Wrap
        text: dialog.vm.errorText
        textFormat: Text.PlainText
        color: Theme.error
        font: Theme.font("bodyMedium", Ui.sx)
    }
    Flickable {
        visible: dialog.vm.state === "ready"
        width: parent.width
        height: Math.min(list.implicitHeight, Ui.h(330))
        contentHeight: list.implicitHeight
        clip: true
        Column {
            id: list
            width: parent.width
            Rectangle {
                objectName: "ticketFilterPickerAll"
                width: list.width; height: Ui.h(48); radius: Ui.r(8)
                color: dialog.vm.allSelected ? Theme.softAccentFill : Theme.clear
                Row {
                    anchors { left: parent.left; leftMargin: Ui.w(10); verticalCenter: parent.verticalCenter }
                    spacing: Ui.w(10)
                    AppIcon { anchors.verticalCenter: parent.verticalCenter; name: dialog.vm.kind === "staff" ? "people" : "sparkle"; color: Theme.mutedText; size: Ui.r(18) }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: dialog.texts.all
                        color: Theme.text
                        font: Theme.font(dialog.vm.allSelected ? "bodyCompactBold" : "bodyCompact", Ui.sx)
                    }
                }
                Text { visible: dialog.vm.allSelected; anchors { right: parent.right; rightMargin: Ui.w(12); verticalCenter: parent.verticalCenter } text: "✓"; color: Theme.accent; font: Theme.font("lead", Ui.sx) }
                MouseArea { anchors.fill: parent; onClicked: { AppHaptics.selectionClick(); dialog.vm.selectAll() } }
            }
            Repeater {
                model: dialog.vm.rows
                Column {
                    id: entry
                    required property var modelData
                    width: list.width
                    Rectangle { width: parent.width; height: 1; color: Theme.divider }
                    Rectangle {
                        objectName: "ticketFilterPickerRow-" + entry.modelData.id
                        width: parent.width; height: Ui.h(dialog.vm.kind === "staff" ? 48 : 44); radius: Ui.r(8)
                        color: entry.modelData.selected ? Theme.softAccentFill : Theme.clear
                        Row {
                            anchors { left: parent.left; leftMargin: Ui.w(10); right: box.left; rightMargin: Ui.w(8); verticalCenter: parent.verticalCenter }
                            spacing: Ui.w(10)
                            Rectangle {
                                visible: dialog.vm.kind === "staff"
                                anchors.verticalCenter: parent.verticalCenter
                                width: Ui.r(32); height: width; radius: width / 2
                                color: Theme.raisedFill
                                border.width: entry.modelData.selected ? 2 : 0; border.color: Theme.accent
                                Text { anchors.centerIn: parent; text: entry.modelData.initial; textFormat: Text.PlainText; color: Theme.text; font: Theme.font("labelStrong", Ui.sx) }
                                // Who can take a client now: working, busy, on leave or off.
                                Rectangle {
                                    objectName: "ticketFilterPickerDot-" + entry.modelData.id
                                    readonly property string availability: entry.modelData.availability || "off"
                                    anchors { right: parent.right; bottom: parent.bottom; rightMargin: -Ui.r(1); bottomMargin: -Ui.r(1) }
                                    width: Ui.r(11); height: width; radius: width / 2
                                    color: availability === "available" ? Theme.success
                                         : availability === "busy" ? Theme.warning
                                         : availability === "onLeave" ? Theme.danger
                                         : Theme.mutedText
                                    border.width: Ui.r(2); border.color: Theme.cardSurface
                                }
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - (dialog.vm.kind === "staff" ? Ui.r(42) : 0)
                                text: entry.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.text
                                font: Theme.font(entry.modelData.selected ? "bodyCompactBold" : "bodyCompact", Ui.sx)
                            }
                        }
                        Rectangle {
                            id: box
                            anchors { right: parent.right; rightMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
                            width: Ui.r(20); height: width; radius: Ui.r(4)
                            color: entry.modelData.selected ? Theme.accent : Theme.clear
                            border.width: entry.modelData.selected ? 0 : 2; border.color: Theme.controlOutline
                            Text { anchors.centerIn: parent; visible: entry.modelData.selected; text: "✓"; color: Theme.onPrimary; font: Theme.font("caption", Ui.sx) }
                        }
                        MouseArea { anchors.fill: parent; onClicked: { AppHaptics.selectionClick(); dialog.vm.toggle(entry.modelData.id) } }
                    }
                }
            }
        }
    }
    Rectangle { width: parent.width; height: 1; color: Theme.divider }
    Item {
        width: parent.width; height: Ui.h(48)
        Text {
            objectName: "ticketFilterPickerCancel"
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            text: dialog.texts.cancel
            color: Theme.accentText
            font: Theme.font("bodyCompact", Ui.sx)
            MouseArea { anchors.fill: parent; anchors.margins: -Ui.h(8); onClicked: dialog.vm.cancel() }
        }
        Rectangle {
            objectName: "ticketFilterPickerDone"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            width: doneText.implicitWidth + Ui.w(32); height: Ui.h(48); radius: Ui.r(10)
            color: Theme.accent
            Text { id: doneText; anchors.centerIn: parent; text: dialog.texts.done; color: Theme.onPrimary; font: Theme.font("rowAction", Ui.sx) }
            MouseArea { anchors.fill: parent; onClicked: dialog.vm.confirm() }
        }
    }
}

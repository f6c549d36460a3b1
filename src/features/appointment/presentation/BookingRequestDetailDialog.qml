pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// One booking request by its id: who, when, the deposit, the reschedule block, the services by
// guest, the conflict mark and, while it waits, its two decisions.
Popup {
    id: dialog
    objectName: "bookingRequestDetailDialog"
    required property BookingRequestDetailViewModel vm
    readonly property var body: dialog.vm.body
    readonly property var texts: dialog.vm.texts
    readonly property bool hasBody: dialog.body.key !== undefined
    readonly property color statusTone: !dialog.hasBody ? Theme.accent
                                        : dialog.body.statusTone === "accepted" ? Theme.success
                                        : dialog.body.statusTone === "declined" ? Theme.danger
                                        : dialog.body.statusTone === "closed" ? Theme.mutedText : Theme.accent
    signal result(var value)
    property bool answered: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    width: parent ? Math.min(Ui.w(460), parent.width - 2 * Ui.w(40)) : 0
    height: parent ? Math.min(content.implicitHeight + 2 * padding, parent.height * 0.7) : 0
    padding: Ui.w(20)
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: Theme.scrim }
    onClosed: if (!answered) { answered = true; result(undefined) }
    Connections {
        target: dialog.vm
        function onCloseRequested() { dialog.close() }
    }
    background: Rectangle {
        radius: Ui.r(16)
        color: Theme.panelBackground
        border.width: 1
        border.color: Theme.border
    }

    contentItem: Item {
        id: content
        implicitHeight: header.height + Ui.h(10) + bodyColumn.implicitHeight + Ui.h(4)
        Item {
            id: header
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: Ui.h(44)
            AppIcon { id: headIcon; anchors { left: parent.left; verticalCenter: parent.verticalCenter } name: "note"; color: Theme.accent; size: Ui.r(20) }
            Text {
                objectName: "bookingRequestDetailTitle"
                anchors { left: headIcon.right; leftMargin: Ui.w(8); right: closeButton.left; verticalCenter: parent.verticalCenter }
                text: dialog.texts.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.primaryText
                font: Theme.font("titleLarge", Ui.sx)
            }
            IconActionButton {
                id: closeButton
                objectName: "bookingRequestDetailClose"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                iconName: "close"
                onTapped: dialog.vm.close()
            }
            Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Theme.divider }
        }
        Flickable {
            anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom; topMargin: Ui.h(10) }
            contentHeight: bodyColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: bodyColumn
                width: parent.width
                spacing: Ui.h(6)
                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: dialog.vm.loading
                    running: visible
                    topPadding: Ui.h(32)
                    bottomPadding: Ui.h(32)
                }
                Text {
                    objectName: "bookingRequestDetailMessage"
                    width: parent.width
                    visible: text.length > 0
                    topPadding: Ui.h(24)
                    bottomPadding: Ui.h(24)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: dialog.vm.message
                    textFormat: Text.PlainText
                    color: Theme.secondaryText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
                Repeater {
                    model: dialog.hasBody ? [dialog.body] : []
                    delegate: Column {
                        id: shown
                        required property var modelData
                        width: bodyColumn.width
                        spacing: Ui.h(6)
                        Row {
                            width: parent.width
                            spacing: Ui.w(8)
                            Text {
                                objectName: "bookingRequestDetailName"
                                width: Math.min(implicitWidth, parent.width - statusPill.width - Ui.w(8))
                                text: shown.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.primaryText
                                font: Theme.font("leadBold", Ui.sx)
                            }
                            RequestPill {
                                id: statusPill
                                objectName: "bookingRequestDetailStatus"
                                anchors.verticalCenter: parent.verticalCenter
                                iconName: "check"
                                label: shown.modelData.statusLabel
                                tone: dialog.statusTone
                            }
                        }
                        Text {
                            visible: text.length > 0
                            text: shown.modelData.phone
                            textFormat: Text.PlainText
                            color: Theme.secondaryText
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                        Row {
                            spacing: Ui.w(6)
                            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "clock"; color: Theme.secondaryText; size: Ui.r(14) }
                            Text {
                                objectName: "bookingRequestDetailTime"
                                text: shown.modelData.time
                                textFormat: Text.PlainText
                                color: Theme.secondaryText
                                font: Theme.font("bodyMedium", Ui.sx)
                            }
                        }
                        RequestPill {
                            visible: shown.modelData.deposit.length > 0
                            iconName: "money"
                            label: shown.modelData.deposit
                            tone: Theme.success
                        }
                        RequestRescheduleInfo {
                            width: parent.width
                            row: shown.modelData
                            pillLabel: dialog.texts.rescheduleRequest
                        }
                        RequestPill {
                            visible: shown.modelData.party.length > 0
                            iconName: "people"
                            label: shown.modelData.party
                            tone: Theme.accent
                        }
                        Repeater {
                            model: shown.modelData.groups
                            delegate: Column {
                                id: group
                                required property var modelData
                                width: shown.width
                                spacing: Ui.h(2)
                                Text {
                                    visible: text.length > 0
                                    text: group.modelData.heading
                                    textFormat: Text.PlainText
                                    color: Theme.primaryText
                                    font: Theme.font("captionBold", Ui.sx)
                                }
                                Repeater {
                                    model: group.modelData.rows
                                    delegate: Row {
                                        id: line
                                        required property string modelData
                                        spacing: Ui.w(6)
                                        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "spa"; color: Theme.secondaryText; size: Ui.r(13) }
                                        Text {
                                            text: line.modelData
                                            textFormat: Text.PlainText
                                            color: Theme.secondaryText
                                            font: Theme.font("bodyMedium", Ui.sx)
                                        }
                                    }
                                }
                            }
                        }
                        RequestPill {
                            objectName: "bookingRequestDetailConflict"
                            visible: shown.modelData.conflictText.length > 0
                            iconName: "warning"
                            label: shown.modelData.conflictText
                            tone: Theme.danger
                        }
                        Item { width: 1; height: Ui.h(6); visible: shown.modelData.controls }
                        RowLayout {
                            width: parent.width
                            visible: shown.modelData.controls
                            spacing: Ui.w(10)
                            RequestDecisionButton {
                                objectName: "bookingRequestDetailReject"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                label: shown.modelData.rejectLabel
                                busy: shown.modelData.rejectBusy === true
                                enabled: !busy
                                ink: shown.modelData.rejectNeutral ? Theme.primaryText : RequestLook.rejectInk
                                outline: shown.modelData.rejectNeutral ? Theme.border : Theme.withAlpha(RequestLook.rejectInk, 0.6)
                                onTapped: dialog.vm.reject()
                            }
                            RequestDecisionButton {
                                objectName: "bookingRequestDetailAccept"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                filled: true
                                label: shown.modelData.acceptLabel
                                busy: shown.modelData.acceptBusy === true
                                enabled: !busy
                                onTapped: dialog.vm.accept()
                            }
                        }
                    }
                }
            }
        }
    }
}

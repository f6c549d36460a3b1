pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// An online booking's appointment as it is now, with the way to the calendar at it.
Popup {
    id: dialog
    objectName: "confirmedBookingDialog"
    required property ConfirmedBookingViewModel vm
    readonly property var body: dialog.vm.body
    signal result(var value)
    property bool answered: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    width: parent ? Math.min(Ui.w(460), parent.width - 2 * Ui.w(40)) : 0
    height: parent ? Math.min(content.implicitHeight + 2 * padding, parent.height * 0.7, parent.height - 2 * Ui.h(40)) : 0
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
        implicitHeight: header.height + bodyColumn.implicitHeight + footer.height + Ui.h(20)
        Item {
            id: header
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: Ui.h(44)
            Text {
                objectName: "confirmedBookingTitle"
                anchors { left: parent.left; right: closeButton.left; verticalCenter: parent.verticalCenter }
                text: dialog.vm.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.primaryText
                font: Theme.font("titleLarge", Ui.sx)
            }
            IconActionButton {
                id: closeButton
                objectName: "confirmedBookingClose"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                iconName: "close"
                onTapped: dialog.vm.close()
            }
        }
        Flickable {
            anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: footer.top; topMargin: Ui.h(10) }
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
                }
                Text {
                    objectName: "confirmedBookingMessage"
                    width: parent.width
                    visible: text.length > 0
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: dialog.vm.message
                    textFormat: Text.PlainText
                    color: Theme.secondaryText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
                Repeater {
                    model: dialog.body.name !== undefined ? [dialog.body] : []
                    delegate: Column {
                        id: shown
                        required property var modelData
                        width: bodyColumn.width
                        spacing: Ui.h(6)
                        Flow {
                            width: parent.width
                            spacing: Ui.w(8)
                            Text {
                                objectName: "confirmedBookingName"
                                text: shown.modelData.name
                                textFormat: Text.PlainText
                                color: Theme.primaryText
                                font: Theme.font("leadBold", Ui.sx)
                            }
                            PartySizeBadge { count: shown.modelData.partySize }
                            ApptStatusBadge {
                                objectName: "confirmedBookingStatus"
                                visible: shown.modelData.showStatus
                                status: shown.modelData.status
                            }
                        }
                        Text {
                            visible: text.length > 0
                            text: shown.modelData.phone
                            textFormat: Text.PlainText
                            color: Theme.secondaryText
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                        Text {
                            objectName: "confirmedBookingStart"
                            text: shown.modelData.start
                            textFormat: Text.PlainText
                            color: Theme.primaryText
                            font: Theme.font("bodyLarge", Ui.sx)
                        }
                        RequestPill {
                            visible: shown.modelData.deposit.length > 0
                            iconName: "money"
                            label: shown.modelData.deposit
                            tone: Theme.success
                        }
                        Text {
                            objectName: "followUpTime"
                            visible: text.length > 0
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: shown.modelData.followUpTime
                            textFormat: Text.PlainText
                            color: Theme.mutedText
                            font: Theme.font("bodyStrong", Ui.sx)
                        }
                        Repeater {
                            model: shown.modelData.services
                            delegate: Text {
                                required property string modelData
                                width: shown.width
                                text: modelData
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.secondaryText
                                font: Theme.font("bodyMedium", Ui.sx)
                            }
                        }
                        Text {
                            objectName: "confirmedBookingNotes"
                            width: parent.width
                            visible: text.length > 0
                            wrapMode: Text.Wrap
                            text: shown.modelData.notes
                            textFormat: Text.PlainText
                            color: Theme.secondaryText
                            font: Theme.font("bodyMediumItalic", Ui.sx)
                        }
                    }
                }
            }
        }
        Item {
            id: footer
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: Ui.h(44)
            Text {
                objectName: "confirmedBookingOpen"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                text: dialog.vm.openLabel
                textFormat: Text.PlainText
                color: Theme.accent
                font: Theme.font("textButton", Ui.sx)
                MouseArea { anchors.fill: parent; anchors.margins: -Ui.r(10); onClicked: dialog.vm.openInAppointments() }
            }
        }
    }
}

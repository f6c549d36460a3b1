pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The appointment detail sheet: the title row, a scrolling body (the header card, the pending
// reschedule notice, notes, the cancellation reason, the services card, the resources card) and the
// footer of what can happen next. Everything it shows and does is its view-model's.
Popup {
    id: sheet
    objectName: "apptDetailSheet"
    required property ApptDetailViewModel vm
    readonly property var header: sheet.vm.header
    readonly property var body: sheet.vm.body
    signal result(var value)
    property bool answered: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    width: parent ? parent.width - 2 * Ui.w(120) : 0
    height: parent ? Math.min(panel.implicitHeight + 2 * padding, parent.height - 2 * Ui.h(60)) : 0
    padding: Ui.w(20)
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: Theme.scrim }
    onClosed: if (!answered) { answered = true; sheet.vm.close(); result(undefined) }
    // The view-model may outlive this popup (an opener that closes the sheet after the dialog went):
    // then there is nothing left to close.
    Connections {
        target: sheet.vm
        function onCloseRequested() { if (sheet) sheet.close() }
    }
    background: Rectangle {
        radius: Ui.r(Theme.radius2xl)
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.cardOutline
    }

    contentItem: Item {
        id: panel
        implicitHeight: titleRow.height + Ui.h(12) + bodyColumn.implicitHeight + Ui.h(12) + footer.implicitHeight

        Item {
            id: titleRow
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: Ui.h(48)
            Rectangle {
                id: titleTile
                anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                width: Ui.r(36)
                height: Ui.r(36)
                radius: Ui.r(10)
                color: Theme.softAccentFill
                AppIcon { anchors.centerIn: parent; name: "calendar"; color: Theme.accent; size: Ui.r(18) }
            }
            Text {
                objectName: "apptDetailTitle"
                anchors { left: titleTile.right; leftMargin: Ui.w(10); right: closeButton.left; verticalCenter: parent.verticalCenter }
                text: sheet.vm.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.primaryText
                font: Theme.font("titleLarge", Ui.sx)
            }
            IconActionButton {
                id: closeButton
                objectName: "apptDetailClose"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                iconName: "close"
                onTapped: sheet.vm.close()
            }
        }

        Flickable {
            id: scroller
            anchors { left: parent.left; right: parent.right; top: titleRow.bottom; topMargin: Ui.h(12)
                      bottom: footer.top; bottomMargin: Ui.h(12) }
            contentHeight: bodyColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: bodyColumn
                width: scroller.width
                spacing: Ui.h(12)

                ApptDetailHeader {
                    width: parent.width
                    vm: sheet.vm
                }
                // Where the pending reschedule request's notice goes.
                Column {
                    id: pendingSlot
                    objectName: "apptPendingRescheduleSlot"
                    width: parent.width
                    visible: sheet.body.pendingReschedule === true && children.length > 0
                    ApptPendingRescheduleBanner {
                        width: parent.width
                        current: sheet.body.pendingCurrent || ""
                        requested: sheet.body.pendingRequested || ""
                        onView: sheet.vm.viewRescheduleRequest()
                    }
                }
                Repeater {
                    model: (sheet.body.notes || "").length > 0 ? [sheet.body.notes] : []
                    delegate: Rectangle {
                        id: notesBox
                        required property string modelData
                        objectName: "apptDetailNotes"
                        width: bodyColumn.width
                        height: notesText.implicitHeight + 2 * Ui.h(12)
                        radius: Ui.r(Theme.radiusLg)
                        color: Theme.raisedFill
                        border.width: 1
                        border.color: Theme.border
                        AppIcon {
                            id: notesIcon
                            anchors { left: parent.left; leftMargin: Ui.w(12); top: parent.top; topMargin: Ui.h(12) }
                            name: "note"
                            color: Theme.secondaryText
                            size: Ui.r(16)
                        }
                        Text {
                            id: notesText
                            anchors { left: notesIcon.right; leftMargin: Ui.w(8); right: parent.right; rightMargin: Ui.w(12)
                                      top: parent.top; topMargin: Ui.h(12) }
                            text: notesBox.modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.primaryText
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                    }
                }
                Repeater {
                    model: (sheet.body.cancelReason || "").length > 0 ? [sheet.body.cancelReason] : []
                    delegate: Rectangle {
                        id: reasonBox
                        required property string modelData
                        objectName: "apptDetailCancelReason"
                        width: bodyColumn.width
                        height: reasonColumn.implicitHeight + 2 * Ui.h(12)
                        radius: Ui.r(Theme.radiusLg)
                        color: Theme.noticeErrorFill
                        Column {
                            id: reasonColumn
                            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(12) }
                            spacing: Ui.h(4)
                            Text {
                                text: sheet.body.cancelReasonLabel
                                textFormat: Text.PlainText
                                color: Theme.noticeErrorText
                                font: Theme.font("captionStrong", Ui.sx)
                            }
                            Text {
                                objectName: "apptDetailCancelReasonText"
                                width: parent.width
                                text: reasonBox.modelData
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: Theme.primaryText
                                font: Theme.font("bodyMedium", Ui.sx)
                            }
                        }
                    }
                }
                ApptServicesCard {
                    width: parent.width
                    vm: sheet.vm
                }
                ApptDetailResources {
                    width: parent.width
                    vm: sheet.vm
                }
            }
        }

        ApptDetailFooter {
            id: footer
            objectName: "apptDetailFooter"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            vm: sheet.vm
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// What can happen next to the appointment, chosen by its status; a progress indicator while an
// operation runs. Nothing when the status offers nothing.
Item {
    id: footer
    required property ApptDetailViewModel vm
    readonly property var model: footer.vm.footer
    readonly property string kind: footer.model.kind || "none"
    readonly property bool busy: footer.model.busy === true
    readonly property bool shown: footer.busy || (footer.kind !== "none" && !(footer.kind === "completed" && !reopenLoader.active))

    implicitHeight: shown ? Ui.h(12) + content.height : 0
    visible: shown

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: Theme.divider
    }
    Item {
        id: content
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: footer.kind === "scheduled" ? scheduledRow.implicitHeight
              : footer.kind === "completed" && reopenLoader.item ? reopenLoader.item.implicitHeight : Ui.h(56)
        BusyIndicator {
            objectName: "apptDetailBusy"
            anchors.centerIn: parent
            visible: footer.busy
            running: visible
        }
        // Scheduled: cancel and no-show outlined, check-in filled at the right end.
        Item {
            id: scheduledRow
            anchors.fill: parent
            visible: !footer.busy && footer.kind === "scheduled"
            implicitHeight: Math.max(outlines.implicitHeight, checkIn.implicitHeight)
            Flow {
                id: outlines
                anchors { left: parent.left; right: checkIn.left; rightMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
                spacing: Ui.w(10)
                Rectangle {
                    objectName: "apptCancelButton"
                    width: cancelLabel.implicitWidth + 2 * Ui.w(18)
                    height: Ui.h(48)
                    radius: Ui.r(Theme.radiusLg)
                    color: Theme.clear
                    border.width: 1
                    border.color: Theme.withAlpha(Theme.accent, 0.5)
                    Text {
                        id: cancelLabel
                        anchors.centerIn: parent
                        text: footer.model.cancelLabel || ""
                        textFormat: Text.PlainText
                        color: Theme.accent
                        font: Theme.font("textButton", Ui.sx)
                    }
                    MouseArea { anchors.fill: parent; onClicked: footer.vm.cancel() }
                }
                Rectangle {
                    objectName: "apptNoShowButton"
                    width: noShowLabel.implicitWidth + 2 * Ui.w(18)
                    height: Ui.h(48)
                    radius: Ui.r(Theme.radiusLg)
                    color: Theme.clear
                    border.width: 1
                    border.color: Theme.withAlpha(Theme.error, 0.5)
                    Text {
                        id: noShowLabel
                        anchors.centerIn: parent
                        text: footer.model.noShowLabel || ""
                        textFormat: Text.PlainText
                        color: Theme.error
                        font: Theme.font("textButton", Ui.sx)
                    }
                    MouseArea { anchors.fill: parent; onClicked: footer.vm.noShow() }
                }
            }
            Rectangle {
                id: checkIn
                objectName: "apptCheckInButton"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                width: checkInLabel.implicitWidth + 2 * Ui.w(24)
                height: Ui.h(48)
                implicitHeight: height
                radius: Ui.r(Theme.radiusLg)
                color: Theme.accent
                Text {
                    id: checkInLabel
                    anchors.centerIn: parent
                    text: footer.model.checkInLabel || ""
                    textFormat: Text.PlainText
                    color: Theme.onPrimary
                    font: Theme.font("filledButton", Ui.sx)
                }
                MouseArea { anchors.fill: parent; onClicked: footer.vm.checkIn() }
            }
        }
        // A checked-in visit: its ticket, where it is paid, beside marking it complete.
        Row {
            id: checkedInRow
            anchors.fill: parent
            visible: !footer.busy && footer.kind === "checkedIn"
            spacing: Ui.w(10)
            readonly property bool ticketOffered: (footer.model.openTicketLabel || "").length > 0
            ApptActionButton {
                objectName: "apptOpenTicketButton"
                visible: checkedInRow.ticketOffered
                width: (checkedInRow.width - checkedInRow.spacing) / 2; height: checkedInRow.height
                label: footer.model.openTicketLabel || ""
                icon: "ticket"
                color: Theme.accent
                isPrimary: false
                onTap: footer.vm.openTicket()
            }
            ApptActionButton {
                objectName: "apptCompleteButton"
                width: checkedInRow.ticketOffered ? (checkedInRow.width - checkedInRow.spacing) / 2 : checkedInRow.width
                height: checkedInRow.height
                label: footer.model.completeLabel || ""
                icon: "check"
                color: Theme.success
                isPrimary: true
                onTap: footer.vm.complete()
            }
        }
        // Where the reopen footer of a completed appointment goes.
        Item {
            id: reopenSlot
            objectName: "apptReopenSlot"
            anchors.fill: parent
            visible: !footer.busy && footer.kind === "completed"
            Repeater {
                id: reopenLoader
                readonly property bool active: count > 0
                readonly property Item item: count > 0 ? itemAt(0) : null
                model: footer.kind === "completed" && footer.vm.reopenFlow !== null ? [footer.vm.reopenFlow] : []
                delegate: ApptReopenFooter {
                    required property var modelData
                    width: reopenSlot.width
                    vm: modelData
                }
            }
        }
        Row {
            anchors.fill: parent
            visible: !footer.busy && footer.kind === "restore"
            spacing: Ui.w(12)
            readonly property bool hasDeposit: (footer.model.deposit || "").length > 0
            ApptActionButton {
                objectName: footer.model.deposit === "check" ? "apptCheckDepositRefund" : "apptRefundDeposit"
                visible: parent.hasDeposit
                width: (parent.width - parent.spacing) / 2
                height: parent.height
                label: footer.model.depositLabel || ""
                icon: footer.model.deposit === "check" ? "refresh" : "money"
                color: Theme.warning
                onTap: footer.model.deposit === "check" ? footer.vm.checkDepositRefund() : footer.vm.refundDeposit()
            }
            ApptActionButton {
                objectName: "apptRestoreButton"
                width: parent.hasDeposit ? (parent.width - parent.spacing) / 2 : parent.width
                height: parent.height
                label: footer.model.restoreLabel || ""
                icon: "clock"
                color: Theme.accent
                isPrimary: true
                onTap: footer.vm.restore()
            }
        }
    }
}

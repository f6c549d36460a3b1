pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The selected online deposit: who booked, when and for what, its status with what it means, the
// amounts, each guest's services, what blocks or settled it, and one button per allowed action.
// It decides nothing: every button hands its press to the view.
Flickable {
    id: panel
    objectName: "onlineDepositPanel"
    required property OnlineTransactionsViewModel vm
    readonly property var deposit: vm.panel
    readonly property bool busy: deposit.busy === true
    contentHeight: column.implicitHeight + Ui.h(Theme.spaceLg)
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: column
        width: panel.width
        spacing: Ui.h(Theme.spaceSm)

        KitText {
            objectName: "onlineDepositCustomer"
            textStyle: "labelStrong"
            width: parent.width
            text: panel.deposit.customer || ""
            wrapMode: Text.Wrap
            color: panel.deposit.customerMuted ? Theme.secondaryText : Theme.text
        }
        PanelLine { objectName: "onlineDepositPhone"; text: panel.deposit.phone || ""; small: true }
        PanelLine { objectName: "onlineDepositBookingType"; text: panel.deposit.bookingType || "" }
        PanelLine { objectName: "onlineDepositBookingTime"; text: panel.deposit.bookingTime || "" }
        PanelLine { objectName: "onlineDepositServices"; text: panel.deposit.services || "" }
        OnlineDepositStatusPill {
            objectName: "onlineDepositPanelPill"
            status: panel.deposit.status || ""
        }
        Note {
            objectName: "onlineDepositExplanation"
            text: panel.deposit.explanation || ""
            tone: DepositStatusTexts.roleColor(DepositStatusTexts.pillColorRoleOf(panel.deposit.status || ""), Theme.dark)
        }
        PanelLine { objectName: "onlineDepositReleased"; text: panel.deposit.released || ""; small: true }
        PanelLine { objectName: "onlineDepositReason"; text: panel.deposit.reason || ""; small: true }

        Repeater {
            model: panel.deposit.amounts || []
            delegate: Item {
                id: amountRow
                required property var modelData
                width: column.width
                height: Math.max(amountLabel.implicitHeight, amountValue.implicitHeight) + Ui.h(4)
                KitText {
                    id: amountLabel
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: amountRow.modelData.label
                    color: Theme.secondaryText
                }
                KitText {
                    id: amountValue
                    textStyle: "bodyBold"
                    objectName: "onlineDepositAmount-" + amountRow.modelData.label
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: amountRow.modelData.value
                }
            }
        }

        // A group booking's guests, each collapsible.
        Repeater {
            model: panel.deposit.guests || []
            delegate: Column {
                id: guest
                required property var modelData
                width: column.width
                Item {
                    objectName: "onlineDepositGuest-" + guest.modelData.key
                    width: parent.width
                    height: Ui.h(40)
                    KitText {
                        textStyle: "bodyBold"
                        anchors.left: parent.left
                        anchors.right: chevron.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: guest.modelData.title
                        elide: Text.ElideRight
                    }
                    AppIcon {
                        id: chevron
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        name: guest.modelData.expanded ? "chevron-up" : "chevron-down"
                        size: Ui.r(18)
                        color: Theme.mutedText
                    }
                    MouseArea { anchors.fill: parent; onClicked: panel.vm.toggleGuest(guest.modelData.key) }
                }
                Repeater {
                    model: guest.modelData.expanded ? guest.modelData.lines : []
                    delegate: Item {
                        id: line
                        required property var modelData
                        width: guest.width
                        height: lineText.implicitHeight + Ui.h(6)
                        Column {
                            id: lineText
                            anchors.left: parent.left
                            anchors.right: linePrice.left
                            anchors.rightMargin: Ui.w(Theme.spaceSm)
                            KitText {
                                width: parent.width
                                text: line.modelData.name
                                wrapMode: Text.Wrap
                            }
                            KitText {
                                textStyle: "caption"
                                width: parent.width
                                visible: text.length > 0
                                text: line.modelData.staff
                                color: Theme.secondaryText
                            }
                        }
                        KitText {
                            id: linePrice
                            anchors.right: parent.right
                            anchors.top: parent.top
                            text: line.modelData.price
                        }
                    }
                }
                Rectangle { width: parent.width; height: 1; color: Theme.divider }
            }
        }

        // No answer to the last action on this deposit.
        Note {
            objectName: "onlineDepositUnknownNote"
            text: panel.deposit.unknownNote || ""
            tone: Theme.warning
        }
        PanelButton {
            objectName: "onlineDepositRefresh"
            visible: panel.deposit.outcomeUnknown === true
            label: Loc.tr3("Refresh", "重新整理", "刷新")
            icon: "refresh"
            enabled: !panel.busy
            onClicked: panel.vm.reload()
        }
        Note {
            objectName: "onlineDepositCheckNote"
            text: panel.deposit.checkNote || ""
            tone: Theme.warning
        }
        PanelButton {
            objectName: "onlineDepositCheck"
            visible: panel.deposit.checkOffered === true
            label: Loc.tr3("Check deposit refund", "查看定金退款", "查看定金退款")
            icon: "double-check"
            filled: true
            sending: panel.deposit.sendingOp === "check"
            enabled: !panel.busy
            onClicked: panel.vm.check()
        }
        Note {
            objectName: "onlineDepositDamagedNote"
            text: panel.deposit.discardOffered === true
                  ? Loc.tr3("The refund record on this POS is damaged and cannot be read. It blocks this booking until it is discarded.",
                            "這台 POS 上的退款紀錄已損壞、無法讀取。在刪除之前，這筆預約會一直被卡住。",
                            "这台 POS 上的退款记录已损坏、无法读取。在删除之前，这笔预约会一直被卡住。")
                  : ""
            tone: Theme.danger
        }
        PanelButton {
            objectName: "onlineDepositDiscard"
            visible: panel.deposit.discardOffered === true
            label: Loc.tr3("Discard damaged record", "刪除損壞的紀錄", "删除损坏的记录")
            icon: "trash"
            tone: Theme.danger
            sending: panel.deposit.sendingOp === "discard"
            enabled: !panel.busy
            onClicked: panel.vm.discard()
        }
        KitText {
            objectName: "onlineDepositHandledHeading"
            textStyle: "bodyBold"
            width: parent.width
            visible: text.length > 0
            text: panel.deposit.handledHeading || ""
            color: Theme.success
        }
        Repeater {
            model: panel.deposit.notes || []
            delegate: Note {
                required property var modelData
                text: modelData.text
                tone: modelData.tone === "danger" ? Theme.danger : modelData.tone === "success" ? Theme.success : Theme.accent
            }
        }
        Item {
            objectName: "onlineDepositTicketLink"
            visible: (panel.deposit.ticketLink || "").length > 0
            width: parent.width
            height: Ui.h(40)
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: Ui.w(Theme.spaceXs)
                AppIcon { name: "receipt"; size: Ui.r(18); color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                KitText {
                    textStyle: "linkStrong"
                    anchors.verticalCenter: parent.verticalCenter
                    text: panel.deposit.ticketLink || ""
                    color: Theme.accent
                }
            }
            MouseArea { anchors.fill: parent; onClicked: panel.vm.openCreditedTicket() }
        }

        // One button per action the primary allows, in a fixed order.
        Repeater {
            model: panel.deposit.actions || []
            delegate: Column {
                id: action
                required property var modelData
                width: column.width
                spacing: Ui.h(Theme.spaceXs)
                PanelButton {
                    objectName: "onlineDepositAction-" + action.modelData.action
                    label: action.modelData.label
                    filled: action.modelData.style === "filled"
                    tone: action.modelData.style === "danger" ? Theme.danger : Theme.accent
                    outlinedMuted: action.modelData.style === "outlined"
                    sending: action.modelData.sending
                    enabled: action.modelData.enabled
                    onClicked: panel.vm.act(action.modelData.action)
                }
                KitText {
                    textStyle: "caption"
                    width: parent.width
                    visible: action.modelData.hint.length > 0
                    text: action.modelData.hint
                    wrapMode: Text.Wrap
                    color: Theme.secondaryText
                }
            }
        }
    }

    component PanelLine: Text {
        property bool small: false
        width: parent ? parent.width : 0
        visible: text.length > 0
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: small ? Theme.secondaryText : Theme.text
        font: Theme.font(small ? "caption" : "bodyMedium", Ui.sx)
    }

    // A box tinted with its colour around a text.
    component Note: Rectangle {
        id: note
        property string text
        property color tone: Theme.accent
        width: parent ? parent.width : 0
        visible: text.length > 0
        implicitHeight: noteText.implicitHeight + 2 * Ui.h(Theme.spaceSm)
        radius: Ui.r(12)
        color: Theme.withAlpha(tone, 0.08)
        border.width: 1
        border.color: Theme.withAlpha(tone, 0.30)
        KitText {
            id: noteText
            x: Ui.w(Theme.spaceMd)
            y: Ui.h(Theme.spaceSm)
            width: note.width - 2 * Ui.w(Theme.spaceMd)
            text: note.text
            wrapMode: Text.Wrap
        }
    }

    // A full-width button at least 50 high: filled in its tone, or outlined (in its tone, or muted).
    component PanelButton: Rectangle {
        id: button
        property string label
        property string icon
        property bool filled: false
        property bool outlinedMuted: false
        property bool sending: false
        property color tone: Theme.accent
        signal clicked()
        width: parent ? parent.width : 0
        implicitHeight: Math.max(Ui.h(50), buttonRow.implicitHeight + Ui.h(12))
        radius: Ui.r(Theme.radiusLg)
        color: filled ? (enabled ? tone : Theme.withAlpha(tone, 0.35)) : Theme.clear
        border.width: filled ? 0 : 1
        border.color: outlinedMuted ? Theme.controlOutline : Theme.withAlpha(tone, enabled ? 1.0 : 0.35)
        opacity: enabled || filled ? 1 : 0.7
        Row {
            id: buttonRow
            anchors.centerIn: parent
            spacing: Ui.w(8)
            BusyIndicator {
                visible: button.sending
                running: button.sending
                width: Ui.r(16)
                height: Ui.r(16)
                anchors.verticalCenter: parent.verticalCenter
            }
            AppIcon {
                visible: !button.sending && button.icon.length > 0
                name: button.icon
                size: Ui.r(18)
                color: button.filled ? Theme.onPrimary : button.outlinedMuted ? Theme.text : button.tone
                anchors.verticalCenter: parent.verticalCenter
            }
            KitText {
                textStyle: "filledButton"
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                color: button.filled ? Theme.onPrimary : button.outlinedMuted ? Theme.text : button.tone
            }
        }
        MouseArea { anchors.fill: parent; enabled: button.enabled; onClicked: button.clicked() }
    }
}

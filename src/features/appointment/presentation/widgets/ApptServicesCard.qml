pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The appointment's lines with their times, services and staff, by person for a group, and the
// controls its status allows. A control disabled for a reason shows it as its tooltip and, on a
// tap, as a warning toast.
Rectangle {
    id: card
    objectName: "servicesCard"
    required property ApptDetailViewModel vm
    readonly property var model: card.vm.services

    visible: card.model.shown === true
    implicitHeight: visible ? column.implicitHeight + 2 * Ui.h(14) : 0
    radius: Ui.r(Theme.radiusLg)
    color: Theme.raisedFill
    border.width: 1
    border.color: Theme.border

    component CardLink: Text {
        id: link
        property string reason
        signal tapped()
        textFormat: Text.PlainText
        color: link.reason.length > 0 ? Theme.tertiaryText : Theme.accent
        font: Theme.font("textButton", Ui.sx)
        ToolTip.visible: hover.containsMouse && link.reason.length > 0
        ToolTip.text: link.reason
        MouseArea {
            id: hover
            anchors.fill: parent
            anchors.margins: -Ui.h(10)
            hoverEnabled: true
            onClicked: link.reason.length > 0 ? card.vm.explain(link.reason) : link.tapped()
        }
    }
    component RowAction: Item {
        id: action
        property string iconName
        property string label
        property string reason
        signal tapped()
        implicitWidth: Ui.r(48)
        implicitHeight: Ui.r(48)
        opacity: action.reason.length > 0 ? 0.4 : 1
        Accessible.role: Accessible.Button
        Accessible.name: action.label
        AppIcon { anchors.centerIn: parent; name: action.iconName; color: Theme.secondaryText; size: Ui.r(18) }
        ToolTip.visible: actionHover.containsMouse
        ToolTip.text: action.reason.length > 0 ? action.reason : action.label
        MouseArea {
            id: actionHover
            anchors.fill: parent
            hoverEnabled: true
            onClicked: action.reason.length > 0 ? card.vm.explain(action.reason) : action.tapped()
        }
    }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(14) }
        spacing: Ui.h(8)
        Item {
            width: parent.width
            height: Ui.h(40)
            Text {
                anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                text: card.model.title || ""
                textFormat: Text.PlainText
                color: Theme.primaryText
                font: Theme.font("titleSmall", Ui.sx)
            }
            Row {
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                spacing: Ui.w(20)
                CardLink {
                    objectName: "backToInTurn"
                    visible: card.model.backToInTurn !== undefined && card.model.backToInTurn.shown === true
                    text: card.model.backToInTurn ? card.model.backToInTurn.label : ""
                    onTapped: card.vm.backToInTurn()
                }
                CardLink {
                    objectName: "addGuest"
                    visible: card.model.addGuest !== undefined && card.model.addGuest.shown === true
                    text: card.model.addGuest ? card.model.addGuest.label : ""
                    reason: card.model.addGuest ? card.model.addGuest.reason : ""
                    onTapped: card.vm.addGuest()
                }
            }
        }
        Text {
            objectName: "addGuestCapHint"
            anchors.right: parent.right
            visible: text.length > 0
            text: card.model.capHint || ""
            textFormat: Text.PlainText
            color: Theme.warning
            font: Theme.font("captionStrong", Ui.sx)
        }
        Repeater {
            model: card.model.sections || []
            delegate: Column {
                id: section
                required property var modelData
                readonly property int guest: section.modelData.guest
                objectName: "guestRow-" + section.guest
                width: column.width
                spacing: Ui.h(4)
                // The person's header.
                Rectangle {
                    objectName: "guestHeader-" + section.guest
                    visible: section.modelData.plain !== true && section.modelData.open === true
                    width: parent.width
                    height: visible ? Ui.h(44) : 0
                    radius: Ui.r(8)
                    color: section.modelData.focus ? Theme.softAccentFill : Theme.clear
                    Row {
                        anchors { left: parent.left; leftMargin: Ui.w(8); verticalCenter: parent.verticalCenter }
                        spacing: Ui.w(6)
                        AppIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: section.modelData.foldable === true
                            name: "chevron-down"
                            color: Theme.secondaryText
                            size: Ui.r(16)
                        }
                        Text {
                            objectName: "guestToggle-" + section.guest
                            anchors.verticalCenter: parent.verticalCenter
                            text: section.modelData.name || ""
                            textFormat: Text.PlainText
                            color: Theme.primaryText
                            font: Theme.font("bodyStrong", Ui.sx)
                            MouseArea {
                                anchors.fill: parent
                                enabled: section.modelData.foldable === true
                                onClicked: card.vm.toggleGuest(section.guest)
                            }
                        }
                    }
                    Row {
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        spacing: Ui.w(4)
                        CardLink {
                            objectName: "inTurn-" + section.guest
                            anchors.verticalCenter: parent.verticalCenter
                            visible: section.modelData.inTurn !== undefined && section.modelData.inTurn.shown === true
                            text: section.modelData.inTurn ? section.modelData.inTurn.label : ""
                            onTapped: card.vm.guestBackToInTurn(section.guest)
                        }
                        Repeater {
                            model: section.modelData.actions || []
                            delegate: RowAction {
                                id: guestAction
                                required property var modelData
                                objectName: (guestAction.modelData.kind === "rename" ? "guestRename-"
                                             : guestAction.modelData.kind === "link" ? "guestLink-" : "guestRemove-") + section.guest
                                iconName: guestAction.modelData.kind === "rename" ? "edit"
                                          : guestAction.modelData.kind === "link" ? "people" : "minus-circle"
                                label: guestAction.modelData.label
                                onTapped: guestAction.modelData.kind === "rename" ? card.vm.renameGuest(section.guest)
                                          : guestAction.modelData.kind === "link" ? card.vm.linkGuest(section.guest)
                                          : card.vm.removeGuest(section.guest)
                            }
                        }
                    }
                }
                // The folded summary.
                Rectangle {
                    objectName: "guestCollapsed-" + section.guest
                    visible: section.modelData.open !== true
                    width: parent.width
                    height: visible ? Ui.h(44) : 0
                    radius: Ui.r(8)
                    color: Theme.withAlpha(Theme.text, 0.04)
                    Row {
                        anchors { left: parent.left; leftMargin: Ui.w(8); verticalCenter: parent.verticalCenter }
                        spacing: Ui.w(6)
                        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "chevron-right"; color: Theme.secondaryText; size: Ui.r(16) }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: section.modelData.folded || ""
                            textFormat: Text.PlainText
                            color: Theme.secondaryText
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                    }
                    MouseArea { anchors.fill: parent; onClicked: card.vm.toggleGuest(section.guest) }
                }
                Repeater {
                    model: section.modelData.open === true ? (section.modelData.rows || []) : []
                    delegate: Item {
                        id: line
                        required property var modelData
                        width: section.width
                        height: Ui.h(48)
                        Text {
                            id: lineTime
                            anchors { left: parent.left; leftMargin: Ui.w(8); verticalCenter: parent.verticalCenter }
                            width: Ui.w(150)
                            text: line.modelData.time
                            textFormat: Text.PlainText
                            color: Theme.secondaryText
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                        Text {
                            anchors { left: lineTime.right; right: lineActions.left; verticalCenter: parent.verticalCenter }
                            text: line.modelData.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.primaryText
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                        Row {
                            id: lineActions
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            RowAction {
                                objectName: "editService-" + line.modelData.lineId
                                visible: line.modelData.edit.shown === true
                                iconName: "edit"
                                label: line.modelData.edit.label
                                onTapped: card.vm.editService(line.modelData.lineId)
                            }
                            RowAction {
                                objectName: "replaceLine-" + line.modelData.lineId
                                visible: line.modelData.replace.shown === true
                                iconName: "swap"
                                label: line.modelData.replace.label
                                reason: line.modelData.replace.reason
                                onTapped: card.vm.replaceLine(line.modelData.lineId)
                            }
                            RowAction {
                                objectName: "removeLine-" + line.modelData.lineId
                                visible: line.modelData.remove.shown === true
                                iconName: "trash"
                                label: line.modelData.remove.label
                                reason: line.modelData.remove.reason
                                onTapped: card.vm.removeLine(line.modelData.lineId)
                            }
                        }
                    }
                }
                CardLink {
                    objectName: "addLine-" + section.guest
                    leftPadding: Ui.w(8)
                    visible: section.modelData.open === true && section.modelData.addLine.shown === true
                    text: "+ " + section.modelData.addLine.label
                    reason: section.modelData.addLine.reason
                    onTapped: card.vm.addLine(section.guest)
                }
                Text {
                    objectName: "addLineCapHint-" + section.guest
                    leftPadding: Ui.w(8)
                    visible: section.modelData.open === true && text.length > 0
                    text: section.modelData.addLine.cap || ""
                    textFormat: Text.PlainText
                    color: Theme.warning
                    font: Theme.font("captionStrong", Ui.sx)
                }
            }
        }
    }
}

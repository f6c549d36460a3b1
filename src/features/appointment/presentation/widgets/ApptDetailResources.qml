pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The resources the appointment holds, as chips, with "Edit resources" while they may change.
// Not shown while the store's resources are unknown or the store has none.
Rectangle {
    id: card
    objectName: "apptDetailResources"
    required property ApptDetailViewModel vm
    readonly property var model: card.vm.resources
    readonly property var chips: card.model.chips || []

    visible: card.model.shown === true
    implicitHeight: visible ? column.implicitHeight + 2 * Ui.h(14) : 0
    radius: Ui.r(Theme.radiusLg)
    color: Theme.raisedFill
    border.width: 1
    border.color: Theme.border

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.w(14) }
        spacing: Ui.h(10)
        Item {
            width: parent.width
            height: Math.max(title.implicitHeight, edit.visible ? Ui.h(40) : 0)
            Text {
                id: title
                anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                text: card.model.title || ""
                textFormat: Text.PlainText
                color: Theme.primaryText
                font: Theme.font("titleSmall", Ui.sx)
            }
            Text {
                id: edit
                objectName: "editResources"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                visible: card.model.canEdit === true
                text: card.model.editLabel || ""
                textFormat: Text.PlainText
                color: Theme.accent
                font: Theme.font("textButton", Ui.sx)
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -Ui.h(12)
                    onClicked: card.vm.editResources()
                }
            }
        }
        Flow {
            width: parent.width
            spacing: Ui.w(8)
            Repeater {
                model: card.chips
                delegate: Rectangle {
                    id: chip
                    required property var modelData
                    objectName: "resourceChip"
                    width: chipRow.implicitWidth + 2 * Ui.w(10)
                    height: chipRow.implicitHeight + 2 * Ui.h(6)
                    radius: height / 2
                    color: Theme.softSuccessFill
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: Ui.w(6)
                        Rectangle { anchors.verticalCenter: parent.verticalCenter; width: Ui.r(8); height: width; radius: width / 2; color: Theme.success }
                        Text {
                            text: chip.modelData.name
                            textFormat: Text.PlainText
                            color: Theme.primaryText
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                    }
                }
            }
            Text {
                objectName: "noResources"
                visible: card.chips.length === 0
                text: card.model.empty || ""
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font: Theme.font("bodyMedium", Ui.sx)
            }
        }
    }
}

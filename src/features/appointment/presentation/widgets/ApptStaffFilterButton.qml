pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The staff filter: "All", "Staff (n/t)" while some are chosen, "Staff" when more ids are chosen
// than there are staff. Its popover works on a copy of the selection taken when it opens: a staff
// row or "Clear" changes the copy at once and reports the change, leaving it open; "On shift", the
// resources row and "Done" close it.
Rectangle {
    id: button
    objectName: "apptStaffFilterButton"
    property var selectedStaffIds: []
    // {id, name, initials}, in column order.
    property var staffEntries: []
    property bool showResources: false
    readonly property bool active: ApptCalendar.staffButtonActive(selectedStaffIds.length, staffEntries.length)
    signal staffToggled(int staffId)
    signal onShiftChosen()
    signal clearChosen()
    signal resourcesToggled()

    implicitWidth: row.implicitWidth + 2 * Ui.w(14)
    implicitHeight: Ui.h(48)
    radius: Ui.r(12)
    color: area.pressed ? Theme.pressedFill : Theme.cardSurface
    border.width: button.active ? 1.5 : 1
    border.color: button.active ? Theme.accent : Theme.border
    Accessible.role: Accessible.Button
    Accessible.name: label.text

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(6)
        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "people"; size: Ui.r(18); color: button.active ? Theme.accent : Theme.mutedText }
        Text {
            id: label
            objectName: "apptStaffFilterLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: ApptCalendar.staffButtonText(button.selectedStaffIds.length, button.staffEntries.length)
            textFormat: Text.PlainText
            color: button.active ? Theme.accent : Theme.text
            font: Theme.font("labelMedium", Ui.sx)
        }
        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "chevron-down"; size: Ui.r(14); color: button.active ? Theme.accent : Theme.mutedText }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: popover.visible ? popover.close() : popover.open()
    }

    component MiniTextButton: Rectangle {
        id: mini
        property string label
        signal tapped()
        implicitWidth: miniText.implicitWidth + 2 * Ui.w(12)
        implicitHeight: Math.max(32, Ui.h(32))
        radius: height / 2
        color: miniArea.pressed ? Theme.softAccentFill : Theme.clear
        border.width: 1
        border.color: Theme.accent
        Text {
            id: miniText
            anchors.centerIn: parent
            text: mini.label
            textFormat: Text.PlainText
            color: Theme.accent
            font: Theme.font("labelMedium", Ui.sx)
        }
        MouseArea { id: miniArea; anchors.fill: parent; onClicked: mini.tapped() }
    }

    component CheckCircle: Item {
        id: check
        property bool checked: false
        width: Ui.r(22)
        height: Ui.r(22)
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: check.checked ? Theme.accent : Theme.clear
            border.width: check.checked ? 0 : 1.5
            border.color: Theme.border
        }
        AppIcon { anchors.centerIn: parent; visible: check.checked; name: "check"; size: Ui.r(14); color: Theme.onPrimary }
    }

    Popup {
        id: popover
        // The working copy of the selection while open.
        property var local: []
        y: button.height + 6
        width: 260
        padding: Ui.r(12)
        modal: false
        dim: false
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onAboutToShow: local = button.selectedStaffIds.slice()
        background: Rectangle {
            radius: Ui.r(14)
            color: Theme.cardSurface
            border.width: 1
            border.color: Theme.cardOutline
        }
        function has(id) { return popover.local.indexOf(id) >= 0 }
        contentItem: Column {
            objectName: "apptStaffPopover"
            spacing: Ui.h(8)
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Ui.w(8)
                MiniTextButton {
                    objectName: "apptStaffOnShift"
                    label: Loc.tr3("On shift", "值班", "值班")
                    onTapped: { button.onShiftChosen(); popover.close() }
                }
                MiniTextButton {
                    objectName: "apptStaffClear"
                    label: Loc.tr3("Clear", "清除", "清除")
                    onTapped: { popover.local = []; button.clearChosen() }
                }
            }
            Item {
                objectName: "apptStaffResources"
                width: parent.width
                height: Ui.h(44)
                Rectangle {
                    id: chair
                    anchors.verticalCenter: parent.verticalCenter
                    width: Ui.r(30); height: width; radius: width / 2
                    color: Theme.withAlpha(Theme.accent, 0.12)
                    AppIcon { anchors.centerIn: parent; name: "chair"; size: Ui.r(16); color: Theme.accent }
                }
                Text {
                    anchors.left: chair.right
                    anchors.leftMargin: Ui.w(10)
                    anchors.verticalCenter: parent.verticalCenter
                    text: Loc.tr3("Show resources", "顯示資源", "显示资源")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("bodyMedium", Ui.sx)
                }
                CheckCircle {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    checked: button.showResources
                }
                MouseArea { anchors.fill: parent; onClicked: { button.resourcesToggled(); popover.close() } }
            }
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
            ListView {
                id: staffList
                width: parent.width
                height: Math.min(contentHeight, 320)
                clip: true
                interactive: contentHeight > height
                model: button.staffEntries
                delegate: Item {
                    id: staffRow
                    required property var modelData
                    readonly property bool checked: popover.has(modelData.id)
                    readonly property color tone: ApptCalendar.avatarColour(modelData.id)
                    objectName: "apptStaffRow-" + modelData.id
                    width: staffList.width
                    height: Ui.h(44)
                    Rectangle {
                        id: avatar
                        anchors.verticalCenter: parent.verticalCenter
                        width: Ui.r(30); height: width; radius: width / 2
                        color: Theme.withAlpha(staffRow.tone, 0.25)
                        border.width: 1
                        border.color: Theme.withAlpha(staffRow.tone, 0.5)
                        Text {
                            anchors.centerIn: parent
                            text: staffRow.modelData.initials
                            textFormat: Text.PlainText
                            color: staffRow.tone
                            font: Theme.font("badgeStrong", Ui.sx)
                        }
                    }
                    Text {
                        anchors.left: avatar.right
                        anchors.leftMargin: Ui.w(10)
                        anchors.right: mark.left
                        anchors.rightMargin: Ui.w(8)
                        anchors.verticalCenter: parent.verticalCenter
                        text: staffRow.modelData.name
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        color: staffRow.checked ? Theme.accent : Theme.text
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                    CheckCircle {
                        id: mark
                        objectName: "apptStaffCheck-" + staffRow.modelData.id
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        checked: staffRow.checked
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            const id = staffRow.modelData.id
                            const next = popover.local.slice()
                            const at = next.indexOf(id)
                            if (at >= 0)
                                next.splice(at, 1)
                            else
                                next.push(id)
                            popover.local = next
                            button.staffToggled(id)
                        }
                    }
                }
            }
            KitButton {
                objectName: "apptStaffDone"
                width: parent.width
                filled: true
                text: "Done"
                onClicked: popover.close()
            }
        }
    }
}

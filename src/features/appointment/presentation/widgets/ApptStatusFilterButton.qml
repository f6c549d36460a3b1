pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The status filter: "Status" without one; with one, its label in the accent colour and a dot on
// the corner. Its menu lists "All" and the five statuses with their dots, the current one checked;
// choosing an entry reports its key (undefined for "All"), also the checked one; closing the menu
// otherwise reports nothing.
Rectangle {
    id: button
    objectName: "apptStatusFilterButton"
    // A status key, or undefined for every status.
    property var statusFilter: undefined
    readonly property bool active: statusFilter !== undefined && statusFilter !== null && statusFilter !== ""
    signal statusChosen(var key)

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
        Text {
            id: label
            objectName: "apptStatusFilterLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: ApptCalendar.statusButtonText(button.active ? button.statusFilter : undefined, Loc.language)
            textFormat: Text.PlainText
            color: button.active ? Theme.accent : Theme.text
            font: Theme.font("labelMedium", Ui.sx)
        }
        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "chevron-down"; size: Ui.r(14); color: button.active ? Theme.accent : Theme.mutedText }
    }
    Rectangle {
        objectName: "apptStatusFilterDot"
        visible: button.active
        x: parent.width - width - Ui.r(4)
        y: Ui.r(4)
        width: Ui.r(8); height: width; radius: width / 2
        color: Theme.accent
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: menu.visible ? menu.close() : menu.open()
    }

    Popup {
        id: menu
        y: button.height + 6
        width: Math.max(button.width, Ui.w(220))
        padding: Ui.r(6)
        modal: false
        dim: false
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        background: Rectangle {
            radius: Ui.r(14)
            color: Theme.cardSurface
            border.width: 1
            border.color: Theme.cardOutline
        }
        contentItem: Column {
            objectName: "apptStatusMenu"
            Repeater {
                model: ApptCalendar.statusFilters(Loc.language)
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    required property int index
                    readonly property bool hasKey: modelData.key !== undefined && modelData.key !== null
                    readonly property bool checked: hasKey ? (button.active && button.statusFilter === modelData.key) : !button.active
                    objectName: "apptStatusEntry-" + (hasKey ? modelData.key : "all")
                    width: menu.availableWidth
                    height: 48
                    radius: Ui.r(8)
                    color: entryArea.pressed ? Theme.pressedFill : Theme.clear
                    Rectangle {
                        id: dot
                        x: Ui.w(10)
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12; height: 12; radius: 6
                        visible: entry.hasKey
                        color: entry.hasKey ? entry.modelData.dot : Theme.clear
                    }
                    Text {
                        x: Ui.w(10) + 12 + Ui.w(10)
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData.label
                        textFormat: Text.PlainText
                        color: entry.checked ? Theme.accent : Theme.text
                        font: Theme.font(entry.checked ? "bodyBold" : "labelMedium", Ui.sx)
                    }
                    AppIcon {
                        objectName: "apptStatusCheck"
                        anchors.right: parent.right
                        anchors.rightMargin: Ui.w(10)
                        anchors.verticalCenter: parent.verticalCenter
                        visible: entry.checked
                        name: "check"
                        size: Ui.r(18)
                        color: Theme.accent
                    }
                    MouseArea {
                        id: entryArea
                        anchors.fill: parent
                        onClicked: {
                            const key = entry.hasKey ? entry.modelData.key : undefined
                            menu.close()
                            button.statusChosen(key)
                        }
                    }
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// One month of days, Sunday first, under the English weekday names: each day its number (today in a
// filled circle), up to three chips of its appointments and a "+N" badge for the rest, which lists
// all of the day's appointments. Days the store is closed are tinted. A tap on a day opens it in the
// day view; a chip or a list entry opens its appointment.
Rectangle {
    id: view
    objectName: "apptMonthView"
    required property ApptMonthViewModel vm
    color: Theme.cardSurface

    Rectangle { width: parent.width; height: 1; color: Theme.border }

    Rectangle {
        id: strip
        y: 1
        width: parent.width
        height: labels.implicitHeight + 20
        color: Theme.raisedFill
        Row {
            id: labels
            anchors.verticalCenter: parent.verticalCenter
            Repeater {
                model: view.vm.weekdays
                delegate: Text {
                    required property var modelData
                    required property int index
                    objectName: "apptMonthWeekday-" + index
                    width: view.width / 7
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData.label
                    textFormat: Text.PlainText
                    color: modelData.closed ? Theme.mutedText : Theme.secondaryText
                    font: Theme.font("chipBold", Ui.sx)
                }
            }
        }
    }
    Rectangle { id: rule; anchors.top: strip.bottom; width: parent.width; height: 1; color: Theme.border }

    Grid {
        id: cells
        anchors.top: rule.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        columns: 7
        readonly property real cellHeight: view.vm.rowCount > 0 ? height / view.vm.rowCount : 0
        Repeater {
            model: view.vm.cells
            delegate: Rectangle {
                id: cell
                required property var modelData
                required property int index
                readonly property bool today: modelData.today === true
                readonly property bool closed: modelData.closed === true
                objectName: modelData.empty ? "apptMonthEmpty" : "apptMonthDay-" + modelData.dayNumber
                width: view.width / 7
                height: cells.cellHeight
                clip: true
                color: modelData.empty ? Theme.withAlpha(Theme.pageBackground, 0.5)
                     : today ? Theme.withAlpha(Theme.accent, Theme.dark ? 0.08 : 0.04)
                     : closed ? Theme.withAlpha(Theme.pageBackground, Theme.dark ? 0.3 : 0.6)
                     : Theme.clear
                Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Theme.border }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.border }
                Rectangle { visible: cell.today; width: 2; height: parent.height; color: Theme.accent }

                MouseArea {
                    anchors.fill: parent
                    enabled: !cell.modelData.empty
                    onClicked: view.vm.jumpToDay(cell.index)
                }
                Column {
                    visible: !cell.modelData.empty
                    x: 4
                    y: 4
                    width: parent.width - 8
                    spacing: 2
                    Rectangle {
                        objectName: "apptMonthDayNumber"
                        width: 24; height: 24; radius: 12
                        color: cell.today ? Theme.accent : Theme.clear
                        Text {
                            anchors.centerIn: parent
                            text: cell.modelData.empty ? "" : String(cell.modelData.dayNumber)
                            textFormat: Text.PlainText
                            color: cell.today ? Theme.onPrimary : (cell.closed ? Theme.mutedText : Theme.primaryText)
                            font: Theme.font("bodyStrong", Ui.sx)
                        }
                    }
                    Repeater {
                        model: cell.modelData.empty ? [] : cell.modelData.chips
                        delegate: Rectangle {
                            id: chip
                            required property var modelData
                            objectName: "apptMonthChip"
                            width: parent.width
                            height: chipText.implicitHeight + 4
                            radius: 4
                            color: ApptLook.statusTint(modelData.status, Theme.dark)
                            Rectangle { width: 3; height: parent.height; radius: 1; color: ApptLook.statusAccent(chip.modelData.status) }
                            Row {
                                x: 6
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 8
                                spacing: 2
                                Text {
                                    id: chipText
                                    width: parent.width - (chipParty.visible ? chipParty.width + 2 : 0)
                                           - (chipMove.width > 0 ? chipMove.width + 2 : 0)
                                    text: chip.modelData.time + " " + chip.modelData.name
                                    textFormat: Text.PlainText
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    color: Theme.primaryText
                                    font: Theme.font("chip", Ui.sx)
                                }
                                ApptPendingRescheduleBadge {
                                    id: chipMove
                                    anchors.verticalCenter: parent.verticalCenter
                                    pending: chip.modelData.reschedule
                                    size: 10
                                }
                                PartySizeBadge {
                                    id: chipParty
                                    anchors.verticalCenter: parent.verticalCenter
                                    count: chip.modelData.partySize
                                    size: 9
                                }
                            }
                        }
                    }
                }
                Rectangle {
                    id: more
                    objectName: "apptMonthMore"
                    visible: !cell.modelData.empty && cell.modelData.hidden > 0
                    x: parent.width - width - 2
                    y: 2
                    width: 26; height: 26; radius: 13
                    color: Theme.apptOverflow
                    Text {
                        anchors.centerIn: parent
                        text: "+" + (cell.modelData.hidden || 0)
                        textFormat: Text.PlainText
                        color: ApptLook.primaryInk
                        font: Theme.font("badgeStrong", Ui.sx)
                    }
                    MouseArea { anchors.fill: parent; onClicked: dayMenu.openFor(cell.index, more) }
                }
            }
        }
    }

    Popup {
        id: dayMenu
        property int cell: -1
        property var rows: []
        function openFor(cell, anchorItem) {
            dayMenu.cell = cell
            dayMenu.rows = view.vm.dayList(cell)
            const at = anchorItem.mapToItem(view, 0, anchorItem.height)
            dayMenu.x = Math.max(0, Math.min(at.x + anchorItem.width - width, view.width - width))
            dayMenu.y = Math.min(at.y + 4, Math.max(0, view.height - implicitHeight))
            dayMenu.open()
        }
        width: 250
        padding: 6
        modal: false
        dim: false
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle { radius: 12; color: Theme.cardSurface; border.width: 1; border.color: Theme.cardOutline }
        contentItem: Column {
            objectName: "apptMonthDayList"
            Repeater {
                model: dayMenu.rows
                delegate: ApptListEntry {
                    required property var modelData
                    required property int index
                    width: dayMenu.availableWidth
                    entry: modelData
                    use24h: view.vm.use24h
                    onTapped: { dayMenu.close(); view.vm.open(dayMenu.cell, index) }
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The time clock manager: active staff on the left, the chosen staff member's records on the
// right, and the form that adds or corrects a record. The range picker and the delete confirmation
// are the kit's dialogs, opened by the view-model.
Rectangle {
    id: screen
    objectName: "timeClockManageScreen"
    required property TimeClockManageViewModel vm
    color: Theme.pageBackground

    Component.onCompleted: vm.load()

    Text {
        id: title
        objectName: "timeClockTitle"
        x: Ui.w(24); y: Ui.h(20)
        text: Loc.tr3("Time Clock", "打卡管理", "打卡管理")
        color: Theme.text
        font: Theme.font("appBarTitle", Ui.sx)
    }

    Item {
        id: body
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; top: title.bottom; topMargin: Ui.h(16) }
        visible: !screen.vm.formOpen
        readonly property Query staffQuery: screen.vm.staffQuery
        readonly property bool hasStaff: staffQuery.ready && screen.vm.staff.length > 0

        BusyIndicatorDots { anchors.centerIn: parent; visible: body.staffQuery.loading }
        Text {
            objectName: "timeClockStaffError"
            anchors.centerIn: parent
            visible: body.staffQuery.failed
            text: body.staffQuery.errorText
            textFormat: Text.PlainText
            color: Theme.error
            font: Theme.font("bodyLarge", Ui.sx)
        }
        Text {
            objectName: "timeClockNoStaff"
            anchors.centerIn: parent
            visible: body.staffQuery.ready && screen.vm.staff.length === 0
            text: Loc.tr3("Select a staff member to view their clock records", "選擇員工以檢視其打卡紀錄", "选择员工以检视其打卡纪录")
            color: Theme.mutedText
            font: Theme.font("bodyLarge", Ui.sx)
        }

        Item {
            anchors.fill: parent
            visible: body.hasStaff

            ListView {
                id: staffList
                objectName: "timeClockStaffList"
                width: Ui.w(220)
                height: parent.height
                clip: true
                model: screen.vm.staff
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    objectName: "timeClockStaffTile_" + modelData.id
                    width: staffList.width
                    height: Ui.h(52)
                    color: modelData.selected ? Theme.selectedRowFill : Theme.clear
                    Rectangle { width: Ui.w(3); height: parent.height; color: Theme.accent; visible: tile.modelData.selected }
                    Text {
                        anchors { left: parent.left; leftMargin: Ui.w(16); right: chevron.left; verticalCenter: parent.verticalCenter }
                        text: tile.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: tile.modelData.selected ? Theme.accent : Theme.text
                        font: Theme.font("listTitle", Ui.sx)
                    }
                    AppIcon {
                        id: chevron
                        anchors { right: parent.right; rightMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
                        name: "chevron-right"; size: Ui.r(16)
                        color: tile.modelData.selected ? Theme.accent : Theme.text
                        opacity: tile.modelData.selected ? 1 : 0.3
                    }
                    MouseArea { anchors.fill: parent; onClicked: screen.vm.select(tile.modelData.id) }
                }
            }
            Rectangle { x: staffList.width; width: 1; height: parent.height; color: Theme.divider }

            Item {
                id: pane
                objectName: "timeClockEntriesPane"
                anchors { left: staffList.right; leftMargin: Ui.w(20); right: parent.right; rightMargin: Ui.w(20); top: parent.top; bottom: parent.bottom }
                readonly property Query entriesQuery: screen.vm.entriesQuery

                Item {
                    id: header
                    width: parent.width
                    height: rangeButton.height
                    KitButton {
                        id: rangeButton
                        objectName: "timeClockRangeButton"
                        text: screen.vm.rangeLabel
                        onClicked: screen.vm.pickRange()
                    }
                    KitButton {
                        objectName: "timeClockAddEntry"
                        anchors.right: parent.right
                        text: "+ " + Loc.tr3("Add entry", "補登紀錄", "补登纪录")
                        onClicked: screen.vm.openNew()
                    }
                }

                Item {
                    anchors { left: parent.left; right: parent.right; top: header.bottom; topMargin: Ui.h(16); bottom: parent.bottom }
                    BusyIndicatorDots { anchors.centerIn: parent; visible: pane.entriesQuery.loading }
                    Text {
                        objectName: "timeClockEntriesError"
                        anchors.centerIn: parent
                        visible: pane.entriesQuery.failed
                        text: pane.entriesQuery.errorText
                        textFormat: Text.PlainText
                        color: Theme.error
                        font: Theme.font("bodyLarge", Ui.sx)
                    }
                    Text {
                        objectName: "timeClockNoEntries"
                        anchors.centerIn: parent
                        visible: pane.entriesQuery.ready && screen.vm.entries.length === 0
                        text: Loc.tr3("No clock records in this range", "此區間沒有打卡紀錄", "此区间没有打卡纪录")
                        color: Theme.mutedText
                        font: Theme.font("bodyLarge", Ui.sx)
                    }
                    ListView {
                        id: entryList
                        objectName: "timeClockEntryList"
                        anchors.fill: parent
                        visible: pane.entriesQuery.ready
                        clip: true
                        spacing: Ui.h(8)
                        model: screen.vm.entries
                        delegate: Rectangle {
                            id: entryCard
                            required property var modelData
                            objectName: "timeClockEntry_" + modelData.id
                            width: entryList.width
                            height: Ui.h(72)
                            radius: Ui.r(12)
                            color: Theme.cardSurface
                            border.width: 1
                            border.color: Theme.cardOutline
                            Column {
                                anchors { left: parent.left; leftMargin: Ui.w(16); verticalCenter: parent.verticalCenter }
                                spacing: Ui.h(4)
                                Row {
                                    spacing: Ui.w(10)
                                    Text {
                                        text: entryCard.modelData.line
                                        color: Theme.text
                                        font: Theme.font("listTitle", Ui.sx)
                                    }
                                    Text {
                                        visible: entryCard.modelData.edited
                                        text: Loc.tr3("Edited", "已編輯", "已编辑")
                                        color: Theme.accent
                                        font: Theme.font("caption", Ui.sx)
                                    }
                                }
                                Text {
                                    text: entryCard.modelData.worked
                                    color: Theme.mutedText
                                    font: Theme.font("bodyMedium", Ui.sx)
                                }
                            }
                            Row {
                                anchors { right: parent.right; rightMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
                                spacing: Ui.w(8)
                                IconActionButton {
                                    objectName: "timeClockEdit_" + entryCard.modelData.id
                                    iconName: "edit"; iconColor: Theme.accent
                                    onTapped: screen.vm.openEdit(entryCard.modelData.id)
                                }
                                IconActionButton {
                                    objectName: "timeClockDelete_" + entryCard.modelData.id
                                    iconName: "trash"; iconColor: Theme.error
                                    onTapped: screen.vm.askDelete(entryCard.modelData.id)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    TimeClockEntryFormScreen {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; top: title.bottom; topMargin: Ui.h(16) }
        visible: screen.vm.formOpen
        vm: screen.vm.form
        staffName: screen.vm.selectedStaffName
        onBack: screen.vm.closeForm()
    }
}

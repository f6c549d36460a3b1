import QtQuick
import QtQuick.Controls
import Glimmerpad

// The time clock manager: active staff on the left, the chosen staff member's records on the
// right, and the form that adds or corrects a record.
Rectangle {
    id: screen
    objectName: "timeClockManageScreen"
    property var router
    property var arguments
    property TimeClockManageViewModel vm: TimeClockManageViewModel {}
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
        visible: !form.visible

        BusyIndicatorDots { anchors.centerIn: parent; visible: screen.vm.staffStatus === TimeClockManageViewModel.Loading }
        Text {
            objectName: "timeClockStaffError"
            anchors.centerIn: parent
            visible: screen.vm.staffStatus === TimeClockManageViewModel.Failed
            text: screen.vm.staffError
            textFormat: Text.PlainText
            color: Theme.error
            font: Theme.font("bodyLarge", Ui.sx)
        }
        Text {
            objectName: "timeClockNoStaff"
            anchors.centerIn: parent
            visible: screen.vm.staffStatus === TimeClockManageViewModel.Ready && screen.vm.staff.length === 0
            text: Loc.tr3("Select a staff member to view their clock records", "選擇員工以檢視其打卡紀錄", "选择员工以检视其打卡纪录")
            color: Theme.mutedText
            font: Theme.font("bodyLarge", Ui.sx)
        }

        Item {
            anchors.fill: parent
            visible: screen.vm.staffStatus === TimeClockManageViewModel.Ready && screen.vm.staff.length > 0

            ListView {
                id: staffList
                objectName: "timeClockStaffList"
                width: Ui.w(220)
                height: parent.height
                clip: true
                model: screen.vm.staff
                delegate: Rectangle {
                    required property var modelData
                    objectName: "timeClockStaffTile_" + modelData.id
                    width: staffList.width
                    height: Ui.h(52)
                    readonly property color accent: Theme.dark ? "#C9A96E" : "#7066E0"
                    color: modelData.selected ? Qt.rgba(accent.r, accent.g, accent.b, 0.12) : "transparent"
                    Rectangle { width: Ui.w(3); height: parent.height; color: parent.accent; visible: parent.modelData.selected }
                    Text {
                        anchors { left: parent.left; leftMargin: Ui.w(16); right: chevron.left; verticalCenter: parent.verticalCenter }
                        text: parent.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: parent.modelData.selected ? parent.accent : Theme.text
                        font.family: Theme.sansFamily
                        font.pixelSize: Ui.font(15)
                        font.weight: Font.DemiBold
                    }
                    AppIcon {
                        id: chevron
                        anchors { right: parent.right; rightMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
                        name: "chevron-right"; size: Ui.r(16)
                        color: parent.modelData.selected ? parent.accent : Theme.text
                        opacity: parent.modelData.selected ? 1 : 0.3
                    }
                    MouseArea { anchors.fill: parent; onClicked: screen.vm.select(parent.modelData.id) }
                }
            }
            Rectangle { x: staffList.width; width: 1; height: parent.height; color: Theme.dark ? "#3D3830" : "#E6E5EE" }

            Item {
                id: pane
                objectName: "timeClockEntriesPane"
                anchors { left: staffList.right; leftMargin: Ui.w(20); right: parent.right; rightMargin: Ui.w(20); top: parent.top; bottom: parent.bottom }

                Row {
                    id: header
                    width: parent.width
                    spacing: Ui.w(12)
                    KitButton {
                        objectName: "timeClockRangeButton"
                        text: screen.vm.rangeLabel
                        onClicked: rangePopup.open()
                    }
                    Item { width: header.width - header.children[0].width - addButton.width - 2 * header.spacing; height: 1 }
                    KitButton {
                        id: addButton
                        objectName: "timeClockAddEntry"
                        text: "+ " + Loc.tr3("Add entry", "補登紀錄", "补登纪录")
                        onClicked: form.openNew()
                    }
                }

                Item {
                    anchors { left: parent.left; right: parent.right; top: header.bottom; topMargin: Ui.h(16); bottom: parent.bottom }
                    BusyIndicatorDots { anchors.centerIn: parent; visible: screen.vm.entriesStatus === TimeClockManageViewModel.Loading }
                    Text {
                        objectName: "timeClockEntriesError"
                        anchors.centerIn: parent
                        visible: screen.vm.entriesStatus === TimeClockManageViewModel.Failed
                        text: screen.vm.entriesError
                        textFormat: Text.PlainText
                        color: Theme.error
                        font: Theme.font("bodyLarge", Ui.sx)
                    }
                    Text {
                        objectName: "timeClockNoEntries"
                        anchors.centerIn: parent
                        visible: screen.vm.entriesStatus === TimeClockManageViewModel.Ready && screen.vm.entries.length === 0
                        text: Loc.tr3("No clock records in this range", "此區間沒有打卡紀錄", "此区间没有打卡纪录")
                        color: Theme.mutedText
                        font: Theme.font("bodyLarge", Ui.sx)
                    }
                    ListView {
                        id: entryList
                        objectName: "timeClockEntryList"
                        anchors.fill: parent
                        visible: screen.vm.entriesStatus === TimeClockManageViewModel.Ready
                        clip: true
                        spacing: Ui.h(8)
                        model: screen.vm.entries
                        delegate: Rectangle {
                            id: entryCard
                            required property var modelData
                            required property int index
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
                                        font.family: Theme.sansFamily
                                        font.pixelSize: Ui.font(15)
                                        font.weight: Font.DemiBold
                                    }
                                    Text {
                                        visible: entryCard.modelData.edited
                                        text: Loc.tr3("Edited", "已編輯", "已编辑")
                                        color: Theme.accent
                                        font.family: Theme.sansFamily
                                        font.pixelSize: Ui.font(12)
                                    }
                                }
                                Text {
                                    text: entryCard.modelData.worked
                                    color: Theme.mutedText
                                    font.family: Theme.sansFamily
                                    font.pixelSize: Ui.font(13)
                                }
                            }
                            Row {
                                anchors { right: parent.right; rightMargin: Ui.w(12); verticalCenter: parent.verticalCenter }
                                spacing: Ui.w(8)
                                IconActionButton {
                                    objectName: "timeClockEdit_" + entryCard.modelData.id
                                    iconName: "edit"; iconColor: Theme.accent
                                    onTapped: form.openEdit(entryCard.modelData)
                                }
                                IconActionButton {
                                    objectName: "timeClockDelete_" + entryCard.modelData.id
                                    iconName: "trash"; iconColor: Theme.error
                                    onTapped: { confirmDelete.entryId = entryCard.modelData.id; confirmDelete.open() }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    TimeClockEntryFormScreen {
        id: form
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; top: title.bottom; topMargin: Ui.h(16) }
        visible: false
        staffName: screen.vm.selectedStaffName
        property var editingId: null
        function openNew() { editingId = null; formVm.startNew(); visible = true }
        function openEdit(entry) {
            editingId = entry.id
            formVm.startEdit(entry.inAt, entry.outAt === undefined ? new Date(NaN) : entry.outAt)
            visible = true
        }
        vm: TimeClockEntryFormViewModel { id: formVm }
        onBack: visible = false
        onSubmitted: (inAt, outAt) => {
            visible = false
            if (editingId === null) screen.vm.add(inAt, outAt)
            else screen.vm.update(editingId, inAt, outAt)
        }
    }

    Popup {
        id: confirmDelete
        objectName: "timeClockConfirmDelete"
        property var entryId: null
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: Ui.w(24)
        background: Rectangle { radius: Ui.r(16); color: Theme.cardSurface; border.color: Theme.cardOutline }
        Overlay.modal: Rectangle { color: Theme.scrim }
        contentItem: Column {
            spacing: Ui.h(12)
            Text { text: Loc.tr3("Delete entry?", "刪除紀錄?", "删除纪录?"); color: Theme.text; font: Theme.font("dialogTitle", Ui.sx) }
            Text { text: Loc.tr3("Remove this clock record?", "移除這筆打卡紀錄?", "移除这笔打卡纪录?"); color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx) }
            Row {
                spacing: Ui.w(12)
                KitButton { objectName: "timeClockDeleteCancel"; text: Loc.tr3("Cancel", "取消", "取消"); onClicked: confirmDelete.close() }
                KitButton {
                    objectName: "timeClockDeleteConfirm"
                    filled: true
                    text: Loc.tr3("Delete", "刪除", "删除")
                    onClicked: { confirmDelete.close(); screen.vm.remove(confirmDelete.entryId) }
                }
            }
        }
    }

    Popup {
        id: rangePopup
        objectName: "timeClockRangePopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: Ui.w(24)
        background: Rectangle { radius: Ui.r(16); color: Theme.cardSurface; border.color: Theme.cardOutline }
        Overlay.modal: Rectangle { color: Theme.scrim }
        property date from: screen.vm.rangeFrom
        property date to: screen.vm.rangeTo
        onAboutToShow: { from = screen.vm.rangeFrom; to = screen.vm.rangeTo }
        contentItem: Column {
            spacing: Ui.h(12)
            DayStepper { objectName: "timeClockRangeFrom"; value: rangePopup.from; onPicked: d => rangePopup.from = d }
            DayStepper { objectName: "timeClockRangeTo"; value: rangePopup.to; onPicked: d => rangePopup.to = d }
            KitButton {
                objectName: "timeClockRangeApply"
                filled: true
                text: Loc.ok
                onClicked: { rangePopup.close(); screen.vm.setRange(rangePopup.from, rangePopup.to) }
            }
        }
    }
}

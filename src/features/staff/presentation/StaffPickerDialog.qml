pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// The staff picker: staff who can take the line first, the others beside them with the reason.
// `vm.finished({staffId})` answers the pick (staffId null for the any-staff tile) or nothing.
KitDialog {
    id: dialog
    objectName: "staffPickerDialog"
    required property StaffPickerViewModel vm
    title: vm.title
    padding: Ui.r(24)
    bottomPadding: Ui.h(8)
    panelWidth: Ui.w(vm.contentWidth)
    Behavior on width { enabled: Theme.animateChanges; NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    onDismissed: vm.cancel()
    // A tile counted but not yet in the list (its row is being built or taken away) shows nothing.
    readonly property var blankEntry: ({ staffId: 0, name: "", roleName: "", initials: "", tags: [], busyNow: false, busyNowText: "", selected: false, tappable: false })
    Connections {
        target: dialog.vm
        function onFinished(value) { dialog.answer(value) }
    }

    component StaffTile: Rectangle {
        id: tile
        property var entry
        property bool anyTile: false
        property string anyText
        property bool selectedTile: anyTile ? dialog.vm.anySelected : entry.selected
        property bool canTap: anyTile || entry.tappable
        implicitHeight: Math.max(Ui.h(72), tileRow.implicitHeight + Ui.h(16))
        radius: Ui.r(12)
        color: Theme.raisedFill
        border.width: selectedTile ? 2 : 1
        border.color: selectedTile ? Theme.accent : Theme.controlOutline
        opacity: canTap ? 1 : 0.5
        RowLayout {
            id: tileRow
            anchors.fill: parent
            anchors.margins: Ui.r(8)
            spacing: Ui.w(8)
            Rectangle {
                Layout.preferredWidth: Ui.r(44)
                Layout.preferredHeight: Ui.r(44)
                radius: width / 2
                color: Theme.softAccentFill
                Text {
                    anchors.centerIn: parent
                    visible: !tile.anyTile
                    text: tile.anyTile ? "" : tile.entry.initials
                    textFormat: Text.PlainText
                    color: Theme.accent
                    font: Theme.font("titleMedium", Ui.sx)
                }
                AppIcon { anchors.centerIn: parent; visible: tile.anyTile; name: "people"; color: Theme.accent; size: Ui.r(22) }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Ui.h(2)
                Text {
                    Layout.fillWidth: true
                    text: tile.anyTile ? tile.anyText : tile.entry.name
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Theme.text
                    font: Theme.font("titleMedium", Ui.sx)
                }
                Text {
                    Layout.fillWidth: true
                    visible: !tile.anyTile && tile.entry.roleName.length > 0
                    text: tile.anyTile ? "" : tile.entry.roleName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: Ui.w(4)
                    visible: !tile.anyTile
                    Repeater {
                        model: tile.anyTile ? [] : tile.entry.tags
                        delegate: StatusPill {
                            required property string modelData
                            compact: true
                            tone: Theme.mutedText
                            text: modelData
                        }
                    }
                    Row {
                        visible: !tile.anyTile && tile.entry.busyNow
                        spacing: Ui.w(4)
                        Rectangle { objectName: "staffPickerBusyDot"; width: Ui.r(8); height: width; radius: width / 2; color: Theme.warning; anchors.verticalCenter: parent.verticalCenter }
                        StatusPill { compact: true; tone: Theme.warning; text: tile.anyTile ? "" : tile.entry.busyNowText }
                    }
                }
            }
            AppIcon {
                objectName: tile.selectedTile ? "staffPickerSelectedCheck" : ""
                visible: tile.selectedTile
                name: "check"
                color: Theme.accent
                size: Ui.r(20)
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: tile.canTap
            onClicked: tile.anyTile ? dialog.vm.pickAny() : dialog.vm.pick(tile.entry.staffId)
        }
    }

    Item {
        width: parent.width
        height: Math.min(Ui.h(560), dialog.vm.status === StaffPickerViewModel.Ready ? panels.implicitHeight : Ui.h(120))

        BusyIndicator { anchors.centerIn: parent; visible: dialog.vm.status === StaffPickerViewModel.Loading; running: visible }
        Text {
            objectName: "staffPickerLoadError"
            anchors.centerIn: parent
            width: parent.width
            visible: dialog.vm.status === StaffPickerViewModel.Failed
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Loc.tr3("Couldn't load the staff list. Please try again.", "無法載入員工名單，請再試一次。", "无法载入员工名单，请再试一次。")
            textFormat: Text.PlainText
            color: Theme.error
            font: Theme.font("bodyLarge", Ui.sx)
        }
        RowLayout {
            id: panels
            anchors.fill: parent
            visible: dialog.vm.status === StaffPickerViewModel.Ready
            spacing: Ui.w(12)
            Flickable {
                Layout.preferredWidth: Ui.w(dialog.vm.mainWidth)
                Layout.fillHeight: true
                implicitHeight: mainColumn.implicitHeight
                contentHeight: mainColumn.implicitHeight
                clip: true
                Column {
                    id: mainColumn
                    width: parent.width
                    spacing: Ui.h(10)
                    Text {
                        width: parent.width
                        visible: text.length > 0
                        text: dialog.vm.hint
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.mutedText
                        font: Theme.font("bodyMedium", Ui.sx)
                    }
                    StaffTile {
                        objectName: "staffPickerAny"
                        visible: dialog.vm.anyLabel.length > 0
                        width: parent.width
                        anyTile: true
                        anyText: dialog.vm.anyLabel
                    }
                    GridLayout {
                        id: mainGrid
                        width: parent.width
                        columns: dialog.vm.mainColumns
                        readonly property var tiles: dialog.vm.mainTiles
                        columnSpacing: Ui.w(10)
                        rowSpacing: Ui.h(10)
                        Repeater {
                            model: dialog.vm.mainCount
                            delegate: StaffTile {
                                required property int index
                                objectName: "staffPickerRow-" + entry.staffId
                                entry: mainGrid.tiles[index] ?? dialog.blankEntry
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                Layout.preferredWidth: 1
                            }
                        }
                    }
                    Text {
                        visible: dialog.vm.noStaff
                        text: Loc.tr3("No staff available", "沒有可指派的員工", "没有可指派的员工")
                        textFormat: Text.PlainText
                        color: Theme.mutedText
                        font: Theme.font("bodyLarge", Ui.sx)
                    }
                    Item {
                        objectName: "staffPickerShowMore"
                        visible: dialog.vm.showMoreText.length > 0
                        width: parent.width
                        height: Ui.h(44)
                        Row {
                            anchors.centerIn: parent
                            spacing: Ui.w(4)
                            Text {
                                text: dialog.vm.showMoreText
                                textFormat: Text.PlainText
                                color: Theme.accent
                                font: Theme.font("labelLarge", Ui.sx)
                            }
                            AppIcon { name: dialog.vm.othersOpen ? "chevron-left" : "chevron-right"; color: Theme.accent; size: Ui.r(18) }
                        }
                        MouseArea { anchors.fill: parent; onClicked: dialog.vm.toggleOthers() }
                    }
                }
            }
            Rectangle { visible: dialog.vm.othersOpen; Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.divider }
            Flickable {
                objectName: "staffPickerOthersPanel"
                visible: dialog.vm.othersOpen
                Layout.preferredWidth: Ui.w(dialog.vm.otherWidth)
                Layout.fillHeight: true
                implicitHeight: otherColumn.implicitHeight
                contentHeight: otherColumn.implicitHeight
                clip: true
                Column {
                    id: otherColumn
                    width: parent.width
                    spacing: Ui.h(10)
                    Text {
                        text: Loc.tr3("Other staff", "其他員工", "其他员工")
                        textFormat: Text.PlainText
                        color: Theme.text
                        font: Theme.font("titleMedium", Ui.sx)
                    }
                    GridLayout {
                        id: otherGrid
                        width: parent.width
                        columns: dialog.vm.otherColumns
                        readonly property var tiles: dialog.vm.otherTiles
                        columnSpacing: Ui.w(10)
                        rowSpacing: Ui.h(10)
                        Repeater {
                            model: dialog.vm.otherCount
                            delegate: StaffTile {
                                required property int index
                                objectName: "staffPickerRow-" + entry.staffId
                                entry: otherGrid.tiles[index] ?? dialog.blankEntry
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                Layout.preferredWidth: 1
                            }
                        }
                    }
                }
            }
        }
    }
    Item {
        width: parent.width
        height: cancelButton.height
        KitButton {
            id: cancelButton
            objectName: "staffPickerCancel"
            anchors.right: parent.right
            border.width: 0
            text: Loc.tr3("Cancel", "取消", "取消")
            onClicked: dialog.vm.cancel()
        }
    }
}

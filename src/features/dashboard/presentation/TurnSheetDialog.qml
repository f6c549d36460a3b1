pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The staff turn sheet: one column per staff member with that member's services of the day; the
// sort mode; the day; headers dragged onto one another while the manual order is in force.
Popup {
    id: dialog
    objectName: "turnSheetDialog"
    required property TurnSheetViewModel vm
    signal result(var value)
    property bool answered: false

    parent: Overlay.overlay
    x: 0; y: 0
    // Set by the dialog host while a sale's checkout is up over the sheet: it stays open but stands
    // aside (no room, no tap, no key) until the checkout goes.
    property bool standAside: false
    width: standAside ? 0 : parent ? parent.width : Ui.w(1280)
    height: standAside ? 0 : parent ? parent.height : Ui.h(800)
    opacity: standAside ? 0 : 1
    enabled: !standAside
    modal: !standAside
    closePolicy: standAside ? Popup.NoAutoClose : Popup.CloseOnEscape
    padding: 0
    background: Rectangle { color: Theme.pageBackground }
    onClosed: if (!answered) { answered = true; result(undefined) }

    contentItem: Item {
        visible: !dialog.standAside
        Item {
            id: titleRow
            x: Ui.w(16); y: Ui.h(8)
            width: parent.width - Ui.w(32); height: Ui.h(56)
            Text {
                anchors.left: parent.left; anchors.right: controls.left; anchors.rightMargin: Ui.w(8)
                anchors.verticalCenter: parent.verticalCenter
                text: Loc.tr3("Staff turn sheet", "員工輪牌表", "员工轮牌表"); textFormat: Text.PlainText; elide: Text.ElideRight
                color: Theme.primaryText; font: Theme.font("sheetTitle", Ui.sx)
            }
            Row {
                id: controls
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                spacing: Ui.w(8)
                IconActionButton {
                    id: sortButton
                    objectName: "turnSortButton"
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "swap"
                    onTapped: sortMenu.open()
                    Popup {
                        id: sortMenu
                        objectName: "turnSortMenu"
                        y: sortButton.height
                        x: sortButton.width - width
                        padding: Ui.r(6)
                        background: Rectangle { radius: Ui.r(12); color: Theme.cardSurface; border.width: 1; border.color: Theme.cardOutline }
                        contentItem: Column {
                            Repeater {
                                model: [Loc.tr3("Current order", "現有排序", "现有排序"),
                                        Loc.tr3("Fewest services first", "服務數少到多", "服务数少到多"),
                                        Loc.tr3("Rotate daily", "每天輪替", "每天轮替")]
                                delegate: Rectangle {
                                    id: entry
                                    required property string modelData
                                    required property int index
                                    objectName: "turnSort-" + index
                                    width: Ui.w(240); height: Ui.h(48)
                                    radius: Ui.r(8)
                                    color: entryArea.pressed ? Theme.pressedFill : Theme.clear
                                    AppIcon {
                                        x: Ui.w(8); anchors.verticalCenter: parent.verticalCenter
                                        visible: dialog.vm.sortMode === entry.index
                                        name: "check"; size: Ui.r(18); color: Theme.accent
                                    }
                                    Text {
                                        x: Ui.w(36); anchors.verticalCenter: parent.verticalCenter
                                        text: entry.modelData; textFormat: Text.PlainText
                                        color: Theme.primaryText; font: Theme.font("bodyCompact", Ui.sx)
                                    }
                                    MouseArea {
                                        id: entryArea
                                        anchors.fill: parent
                                        onClicked: { sortMenu.close(); dialog.vm.selectSort(entry.index) }
                                    }
                                }
                            }
                        }
                    }
                }
                TurnSheetDayNav { vm: dialog.vm; anchors.verticalCenter: parent.verticalCenter }
                IconActionButton {
                    objectName: "turnSheetClose"
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "close"
                    onTapped: dialog.close()
                }
            }
        }

        Item {
            id: body
            anchors.top: titleRow.bottom; anchors.topMargin: Ui.h(8)
            anchors.bottom: parent.bottom; anchors.bottomMargin: Ui.h(8)
            x: Ui.w(16); width: parent.width - Ui.w(32)

            BusyIndicator {
                anchors.centerIn: parent
                visible: dialog.vm.state === TurnSheetViewModel.Loading
                running: visible
            }
            Column {
                objectName: "turnSheetError"
                anchors.centerIn: parent
                visible: dialog.vm.state === TurnSheetViewModel.Failed
                spacing: Ui.h(16)
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Loc.tr3("Couldn't load dashboard data", "無法載入儀表板資料", "无法载入仪表板资料"); textFormat: Text.PlainText
                    color: Theme.secondaryText; font: Theme.font("bodyMedium", Ui.sx)
                }
                KitButton {
                    objectName: "turnSheetRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    filled: true
                    text: Loc.tr3("Retry", "重試", "重试")
                    onClicked: dialog.vm.retry()
                }
            }
            Text {
                anchors.centerIn: parent
                visible: dialog.vm.state === TurnSheetViewModel.Ready && dialog.vm.columns.length === 0
                text: Loc.tr3("No staff to show", "沒有可顯示的員工", "没有可显示的员工"); textFormat: Text.PlainText
                color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx)
            }

            Flickable {
                id: grid
                objectName: "turnSheetGrid"
                visible: dialog.vm.state === TurnSheetViewModel.Ready
                anchors.fill: parent
                clip: true
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                readonly property int count: dialog.vm.columns.length
                readonly property real columnWidth: Ui.w(dialog.vm.columnWidth(count, width / Ui.sx))
                readonly property real gap: Ui.w(6)
                contentWidth: count * columnWidth + Math.max(0, count - 1) * gap
                contentHeight: height
                // While a header is held near an edge the grid scrolls towards it.
                property real autoVelocity: 0
                // The staff id of the header being dragged; -1 at rest.
                property real draggingStaffId: -1
                // Moves on every frame by the time the frame took, so the speed holds however often frames come.
                FrameAnimation {
                    objectName: "turnAutoScroll"
                    running: grid.autoVelocity !== 0
                    onTriggered: grid.autoScroll(frameTime)
                }
                function autoScroll(seconds) {
                    contentX = Math.max(0, Math.min(contentWidth - width, contentX + autoVelocity * seconds))
                }
                function dragMoved(xInView) {
                    const left = (48 - xInView) / 48
                    const right = (xInView - (width - 48)) / 48
                    autoVelocity = left > 0 ? -700 * Math.min(left, 1) : right > 0 ? 700 * Math.min(right, 1) : 0
                }

                Row {
                    spacing: grid.gap
                    Repeater {
                        model: dialog.vm.columns
                        delegate: Column {
                            id: staffColumn
                            required property var modelData
                            width: grid.columnWidth
                            spacing: Ui.h(8)

                            DropArea {
                                objectName: "turn-header-" + staffColumn.modelData.staffId
                                width: staffColumn.width; height: header.height
                                keys: ["turnHeader-" + staffColumn.modelData.rank]
                                readonly property bool accepting: containsDrag && grid.draggingStaffId >= 0 && grid.draggingStaffId !== staffColumn.modelData.staffId
                                Rectangle {
                                    id: header
                                    objectName: "turnHeaderCard"
                                    width: parent.width
                                    height: Math.max(Ui.h(48), headerRow.implicitHeight + Ui.h(8) * 2)
                                    radius: Ui.r(12)
                                    opacity: headerDrag.active ? 0.85 : staffColumn.modelData.dim ? 0.7 : 1
                                    color: Theme.withAlpha(Theme.accent, Theme.dark ? 0.12 : 0.08)
                                    border.width: parent.accepting ? 2 : 0
                                    border.color: Theme.accent
                                    Drag.active: headerDrag.active
                                    Drag.keys: ["turnHeader-" + staffColumn.modelData.rank]
                                    Drag.source: header
                                    Drag.hotSpot.x: width / 2; Drag.hotSpot.y: height / 2
                                    Row {
                                        id: headerRow
                                        x: Ui.w(8); y: Ui.h(8)
                                        width: parent.width - Ui.w(16)
                                        spacing: Ui.w(6)
                                        Rectangle {
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: Ui.w(28); height: width; radius: width / 2
                                            color: Theme.softAccentFill
                                            Text {
                                                anchors.centerIn: parent
                                                text: staffColumn.modelData.initials; textFormat: Text.PlainText
                                                color: Theme.accent; font: Theme.font("chipBold", Ui.sx)
                                            }
                                        }
                                        Column {
                                            width: parent.width - Ui.w(28) - parent.spacing
                                            Text {
                                                width: parent.width
                                                text: staffColumn.modelData.name; textFormat: Text.PlainText; elide: Text.ElideRight
                                                color: Theme.primaryText; font: Theme.font("bodyBold", Ui.sx)
                                            }
                                            Text {
                                                objectName: "turnHeaderLine"
                                                width: parent.width
                                                text: staffColumn.modelData.line; textFormat: Text.PlainText
                                                fontSizeMode: Text.HorizontalFit; minimumPixelSize: 7
                                                color: staffColumn.modelData.lineKind === "leave" ? Theme.dashboardLeave
                                                       : staffColumn.modelData.lineKind === "load" ? Theme.accent : Theme.mutedText
                                                font: Theme.font(staffColumn.modelData.lineKind === "load" || staffColumn.modelData.lineKind === "idle" ? "bodyCompactBold" : "bodyBold", Ui.sx)
                                            }
                                        }
                                    }
                                    MouseArea {
                                        id: headerArea
                                        anchors.fill: parent
                                        pressAndHoldInterval: 500
                                        drag.target: headerDrag.active ? header : null
                                        // A lifted header keeps the pointer: the sheet does not scroll it away.
                                        preventStealing: headerDrag.active
                                        onClicked: dialog.vm.tapHeader(staffColumn.modelData.staffId)
                                        onPressAndHold: {
                                            if (dialog.vm.canReorder) {
                                                grid.draggingStaffId = staffColumn.modelData.staffId
                                                headerDrag.active = true
                                            }
                                            else
                                                AppToast.warning(Loc.tr3("Switch to \"Current order\" to drag (automatic sorting only changes today)",
                                                                         "請先切回「現有排序」才能拖拉（自動排序只影響今天）",
                                                                         "请先切回“现有排序”才能拖拽（自动排序只影响今天）"))
                                        }
                                        onPositionChanged: (mouse) => {
                                            if (headerDrag.active)
                                                grid.dragMoved(header.mapToItem(grid, mouse.x, mouse.y).x)
                                        }
                                        onReleased: (mouse) => {
                                            // The drop lands on the column under the finger: the drag's own target can
                                            // still be the area it was lifted from.
                                            if (headerDrag.active) {
                                                const centre = headerArea.mapToItem(grid.contentItem, mouse.x, mouse.y)
                                                const onto = dialog.vm.columns[Math.floor(centre.x / (grid.columnWidth + grid.gap))]
                                                if (onto && onto.staffId !== grid.draggingStaffId && onto.rank === staffColumn.modelData.rank)
                                                    dialog.vm.reorder(grid.draggingStaffId, onto.staffId)
                                            }
                                            headerDrag.active = false
                                            grid.draggingStaffId = -1
                                            grid.autoVelocity = 0
                                            header.x = 0; header.y = 0
                                        }
                                        onCanceled: {
                                            headerDrag.active = false
                                            grid.draggingStaffId = -1
                                            grid.autoVelocity = 0
                                            header.x = 0; header.y = 0
                                        }
                                    }
                                    QtObject { id: headerDrag; property bool active: false }
                                }
                            }
                            Flickable {
                                width: staffColumn.width
                                height: grid.height - header.height - Ui.h(8)
                                contentHeight: cellsColumn.height
                                clip: true
                                flickableDirection: Flickable.VerticalFlick
                                Column {
                                    id: cellsColumn
                                    width: parent.width
                                    spacing: Ui.h(8)
                                    Text {
                                        visible: staffColumn.modelData.cells.length === 0
                                        width: parent.width
                                        topPadding: Ui.h(8)
                                        horizontalAlignment: Text.AlignHCenter
                                        text: Loc.tr3("No services", "沒有服務", "没有服务"); textFormat: Text.PlainText
                                        color: Theme.mutedText; font: Theme.font("chip", Ui.sx)
                                    }
                                    Repeater {
                                        model: staffColumn.modelData.cells
                                        delegate: TurnCellCard {
                                            id: cellCard
                                            required property var modelData
                                            required property int index
                                            info: modelData
                                            width: cellsColumn.width
                                            onTapped: dialog.vm.tapCell(staffColumn.modelData.staffId, cellCard.index)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// One staff member's day of the turn sheet: the same cells, day switcher and refresh.
Popup {
    id: dialog
    objectName: "staffDayDialog"
    required property TurnSheetViewModel vm
    signal result(var value)
    property bool answered: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    // Set by the dialog host while a sale's checkout is up over the sheet: it stays open but stands
    // aside (no room, no tap, no key) until the checkout goes.
    property bool standAside: false
    width: standAside ? 0 : Math.min(Ui.w(760), (parent ? parent.width : Ui.w(1280)) - Ui.w(48))
    height: standAside ? 0 : (parent ? parent.height : Ui.h(800)) - Ui.h(48)
    opacity: standAside ? 0 : 1
    enabled: !standAside
    modal: !standAside
    dim: !standAside
    closePolicy: standAside ? Popup.NoAutoClose : Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: Ui.r(16)
    Overlay.modal: Rectangle { color: Theme.scrim }
    background: Rectangle { radius: Ui.r(20); color: Theme.cardSurface; border.width: 1; border.color: Theme.cardOutline }
    onClosed: if (!answered) { answered = true; result(undefined) }

    readonly property var column: vm.columns.length > 0 ? vm.columns[0] : null

    contentItem: Item {
        visible: !dialog.standAside
        Row {
            id: headerRow
            width: parent.width; height: Ui.h(56)
            spacing: Ui.w(10)
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Ui.r(40); height: width; radius: width / 2
                color: Theme.softAccentFill
                Text {
                    anchors.centerIn: parent
                    text: dialog.vm.staffInitials; textFormat: Text.PlainText
                    color: Theme.accent; font: Theme.font("bodyBold", Ui.sx)
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: headerRow.width - Ui.r(40) - nav.width - close.width - headerRow.spacing * 3
                text: dialog.vm.staffName; textFormat: Text.PlainText; elide: Text.ElideRight
                color: Theme.primaryText; font: Theme.font("dialogTitle", Ui.sx)
            }
            TurnSheetDayNav { id: nav; vm: dialog.vm; anchors.verticalCenter: parent.verticalCenter }
            IconActionButton { id: close; objectName: "staffDayClose"; anchors.verticalCenter: parent.verticalCenter; iconName: "close"; onTapped: dialog.close() }
        }
        Item {
            anchors.top: headerRow.bottom; anchors.topMargin: Ui.h(8)
            anchors.bottom: parent.bottom
            width: parent.width
            BusyIndicator {
                anchors.centerIn: parent
                visible: dialog.vm.state === TurnSheetViewModel.Loading
                running: visible
            }
            Column {
                anchors.centerIn: parent
                visible: dialog.vm.state === TurnSheetViewModel.Failed
                spacing: Ui.h(16)
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Loc.tr3("Couldn't load dashboard data", "無法載入儀表板資料", "无法载入仪表板资料"); textFormat: Text.PlainText
                    color: Theme.secondaryText; font: Theme.font("bodyMedium", Ui.sx)
                }
                KitButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    filled: true
                    text: Loc.tr3("Retry", "重試", "重试")
                    onClicked: dialog.vm.retry()
                }
            }
            Flickable {
                objectName: "staffDayList"
                visible: dialog.vm.state === TurnSheetViewModel.Ready
                anchors.fill: parent
                contentHeight: list.height
                clip: true
                Column {
                    id: list
                    width: parent.width
                    spacing: Ui.h(8)
                    Text {
                        objectName: "staffDayStatus"
                        visible: dialog.column !== null && (dialog.column.onLeave || dialog.column.offToday)
                        text: dialog.column !== null && dialog.column.onLeave ? Loc.tr3("On leave", "請假中", "请假中") : Loc.tr3("Off duty", "未排班", "未排班")
                        textFormat: Text.PlainText
                        color: dialog.column !== null && dialog.column.onLeave ? Theme.dashboardLeave : Theme.mutedText
                        font: Theme.font("bodyBold", Ui.sx)
                    }
                    Text {
                        objectName: "staffDayEmpty"
                        visible: dialog.column === null || dialog.column.cells.length === 0
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: Loc.tr3("No services", "沒有服務", "没有服务"); textFormat: Text.PlainText
                        color: Theme.mutedText; font: Theme.font("bodyMedium", Ui.sx)
                    }
                    Repeater {
                        model: dialog.column !== null ? dialog.column.cells : []
                        delegate: TurnCellCard {
                            id: dayCell
                            required property var modelData
                            required property int index
                            info: modelData
                            width: list.width
                            onTapped: dialog.vm.tapCell(dialog.column.staffId, dayCell.index)
                        }
                    }
                }
            }
        }
    }
}

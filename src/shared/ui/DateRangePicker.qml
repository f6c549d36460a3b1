pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// Two months side by side: tap a first and a last day (in either order), see the range while the
// mouse moves, apply it. `vm.finished(start, end)` gives the days, or two empty values.
KitDialog {
    id: dialog
    objectName: "dateRangePicker"
    required property DateRangePickerModel vm
    title: Loc.tr3("Select Date Range", "選擇日期範圍", "选择日期范围")
    panelWidth: Ui.w(860)
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.45) }
    onDismissed: vm.cancel()
    Connections {
        target: dialog.vm
        function onFinished(start, end) { dialog.answer(start === undefined || start === null ? undefined : { "start": start, "end": end }) }
    }

    component NavArrow: Rectangle {
        id: arrow
        property string icon
        property bool allowed: true
        signal tapped()
        width: Ui.r(40)
        height: Ui.r(40)
        radius: width / 2
        color: area.containsMouse && allowed ? Theme.softAccentFill : "transparent"
        opacity: allowed ? 1 : 0.3
        AppIcon { anchors.centerIn: parent; name: arrow.icon; color: Theme.text; size: Ui.r(22) }
        MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; enabled: arrow.allowed; onClicked: arrow.tapped() }
    }

    component MonthGrid: Column {
        id: grid
        property int which: 0
        property string title
        spacing: Ui.h(Theme.spaceXs)
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: grid.title
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("titleMedium", Ui.sx)
        }
        Row {
            Repeater {
                model: dialog.vm.weekdayInitials
                delegate: Text {
                    required property string modelData
                    width: grid.width / 7
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
            }
        }
        Grid {
            columns: 7
            Repeater {
                model: grid.which === 0 ? dialog.vm.leftCellCount : dialog.vm.rightCellCount
                delegate: Item {
                    id: cell
                    required property int index
                    readonly property var modelData: { dialog.vm.start; dialog.vm.end; return dialog.vm.cellAt(grid.which, index) }
                    readonly property bool isDay: modelData.day > 0
                    readonly property bool isEnd: isDay && (modelData.rangeStart || modelData.rangeEnd)
                    objectName: isDay ? "dateRangeDay-" + grid.which + "-" + modelData.day : ""
                    width: grid.width / 7
                    height: Ui.h(40)
                    // The band that joins the range.
                    Rectangle {
                        visible: cell.isDay && (cell.modelData.bandLeft || cell.modelData.bandRight)
                        height: Ui.r(34)
                        anchors.verticalCenter: parent.verticalCenter
                        x: cell.modelData.bandLeft ? 0 : parent.width / 2
                        width: cell.modelData.bandLeft && cell.modelData.bandRight ? parent.width : parent.width / 2
                        color: Theme.softAccentFill
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        width: Ui.r(34)
                        height: width
                        radius: width / 2
                        visible: cell.isDay && (cell.isEnd || (hover.containsMouse && !cell.modelData.disabled) || cell.modelData.today)
                        color: cell.isEnd ? Theme.accent : (hover.containsMouse ? Theme.softAccentFill : "transparent")
                        border.width: !cell.isEnd && cell.modelData.today ? 1.5 : 0
                        border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.5)
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: cell.isDay
                        text: cell.modelData.day
                        textFormat: Text.PlainText
                        color: cell.isEnd ? Theme.onPrimary : (cell.modelData.disabled ? Theme.hintText : Theme.text)
                        font: Theme.font(cell.isEnd ? "bodyCompactBold" : "bodyCompact", Ui.sx)
                    }
                    MouseArea {
                        id: hover
                        anchors.fill: parent
                        enabled: cell.isDay && !cell.modelData.disabled
                        hoverEnabled: enabled
                        onClicked: if (dialog.vm.tapCell(grid.which, cell.index)) AppHaptics.selectionClick()
                        onContainsMouseChanged: containsMouse ? dialog.vm.hoverEnterCell(grid.which, cell.index) : dialog.vm.hoverLeaveCell(grid.which, cell.index)
                    }
                }
            }
        }
    }

    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceLg)
        NavArrow {
            objectName: "dateRangeBack"
            Layout.alignment: Qt.AlignTop
            icon: "chevron-left"
            allowed: dialog.vm.canGoBack
            onTapped: dialog.vm.back()
        }
        MonthGrid { Layout.fillWidth: true; Layout.preferredWidth: 1; which: 0; title: dialog.vm.leftTitle }
        Rectangle { Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.divider }
        MonthGrid { Layout.fillWidth: true; Layout.preferredWidth: 1; which: 1; title: dialog.vm.rightTitle }
        NavArrow {
            objectName: "dateRangeForward"
            Layout.alignment: Qt.AlignTop
            icon: "chevron-right"
            allowed: dialog.vm.canGoForward
            onTapped: dialog.vm.forward()
        }
    }
    RowLayout {
        width: parent.width
        spacing: Ui.w(Theme.spaceSm)
        Item { Layout.fillWidth: true }
        KitButton {
            objectName: "dateRangeCancel"
            border.width: 0
            text: Loc.tr3("Cancel", "取消", "取消")
            onClicked: dialog.vm.cancel()
        }
        KitButton {
            objectName: "dateRangeApply"
            filled: true
            enabled: dialog.vm.canApply
            opacity: enabled ? 1 : 0.4
            Behavior on opacity { enabled: Theme.animateChanges; NumberAnimation { duration: 150 } }
            text: Loc.tr3("Apply", "套用", "套用")
            onClicked: dialog.vm.apply()
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// Seven day columns of one week under their heads and beside the time axis: each column shades the
// store's closed hours, rules the slots, and draws its blocks in lanes with a "+N" badge where more
// overlap than fit. With today in the week a line marks the time and the grid scrolls to it once per
// week shown. The axis and the grid scroll together; there is no horizontal scrolling.
Rectangle {
    id: view
    objectName: "apptWeekView"
    required property ApptWeekViewModel vm
    readonly property real axisWidth: 56
    color: Theme.cardSurface

    // The axis and the grid scroll as one: each follows the other without echoing the jump back.
    property bool syncing: false
    function sync(source, follower) {
        if (view.syncing || Math.abs(source.contentY - follower.contentY) < 0.01)
            return
        view.syncing = true
        follower.contentY = source.contentY
        view.syncing = false
    }

    function scrollToNowIfDue() {
        if (!view.vm.scrollToNowPending || grid.height <= 0)
            return
        const target = view.vm.nowY - grid.height / 3
        grid.contentY = Math.max(0, Math.min(target, Math.max(0, grid.contentHeight - grid.height)))
        view.vm.scrolledToNow()
    }
    // After the frame that lays the grid out: the jump needs its height.
    Timer {
        id: afterLayout
        interval: 0
        onTriggered: view.scrollToNowIfDue()
    }
    Connections {
        target: view.vm
        function onChanged() { afterLayout.restart() }
    }
    Component.onCompleted: afterLayout.restart()

    ApptWeekHeaderRow {
        id: heads
        width: parent.width
        axisWidth: view.axisWidth
        days: view.vm.days
        onDayChosen: (day) => view.vm.jumpToDay(day)
    }

    Flickable {
        id: axis
        objectName: "apptWeekAxis"
        anchors.top: heads.bottom
        anchors.bottom: parent.bottom
        width: view.axisWidth
        contentHeight: view.vm.gridHeight
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        onContentYChanged: view.sync(axis, grid)
        Rectangle { anchors.right: parent.right; width: 1; height: axis.contentHeight; color: Theme.apptGridLine }
        Repeater {
            model: view.vm.axisLabels
            delegate: Text {
                required property var modelData
                width: view.axisWidth
                y: modelData.top
                horizontalAlignment: Text.AlignHCenter
                text: modelData.text
                textFormat: Text.PlainText
                color: modelData.hour ? Theme.apptAxisText : Theme.withAlpha(Theme.apptAxisText, 0.65)
                font: Theme.font(modelData.hour ? "bodyStrong" : "floatingLabel", Ui.sx)
            }
        }
        Rectangle {
            objectName: "apptWeekNowPill"
            visible: view.vm.hasNow
            // 4 from each side, widened only as far as a long 12-hour time needs.
            x: (view.axisWidth - width) / 2
            y: Math.max(0, Math.min(view.vm.gridHeight - height, view.vm.nowY - 8))
            width: Math.min(view.axisWidth, Math.max(view.axisWidth - 8, pillText.implicitWidth + 6))
            height: 16
            radius: 8
            color: Theme.accent
            Text {
                id: pillText
                anchors.centerIn: parent
                text: view.vm.nowText
                textFormat: Text.PlainText
                color: Theme.onPrimary
                font: Theme.font("badgeBold", Ui.sx)
            }
        }
    }

    Flickable {
        id: grid
        objectName: "apptWeekGrid"
        anchors.top: heads.bottom
        anchors.bottom: parent.bottom
        anchors.left: axis.right
        anchors.right: parent.right
        contentWidth: width
        contentHeight: view.vm.gridHeight
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        onHeightChanged: afterLayout.restart()
        onContentYChanged: view.sync(grid, axis)
        ScrollBar.vertical: ScrollBar {}

        Row {
            Repeater {
                model: view.vm.columns
                delegate: Rectangle {
                    id: column
                    required property int index
                    required property ApptRowsModel blocks
                    required property var overflow
                    required property var hidden
                    required property real closedTop
                    required property real closedBottom
                    objectName: "apptWeekColumn-" + index
                    width: grid.width / 7
                    height: view.vm.gridHeight
                    color: Theme.cardSurface
                    Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Theme.apptGridLine; z: 1 }
                    Rectangle {
                        objectName: "apptWeekClosedTop"
                        width: parent.width
                        height: column.closedTop
                        visible: height > 0
                        color: Theme.withAlpha(Theme.apptShading, 0.1)
                    }
                    Rectangle {
                        objectName: "apptWeekClosedBottom"
                        width: parent.width
                        y: column.closedBottom
                        height: parent.height - y
                        visible: height > 0 && y > column.closedTop - 0.5
                        color: Theme.withAlpha(Theme.apptShading, 0.1)
                    }
                    Repeater {
                        model: view.vm.axisLabels
                        delegate: Rectangle {
                            required property var modelData
                            y: modelData.y
                            width: column.width
                            height: 1
                            color: Theme.withAlpha(Theme.apptGridLine, modelData.hour ? 1 : 0.6)
                        }
                    }
                    Repeater {
                        model: column.blocks
                        delegate: ApptBlockCard {
                            id: block
                            required property int index
                            required property var model
                            objectName: "apptWeekBlock"
                            large: false
                            highlighted: false
                            appointmentId: model.appointmentId
                            people: model.people
                            services: model.services
                            timeText: model.timeText
                            status: model.status
                            conflict: model.conflict
                            processingFraction: model.processingFraction
                            series: model.series
                            multiStaff: model.multiStaff
                            partySize: model.partySize
                            hasAlert: model.hasAlert
                            vip: model.vip
                            depositStatus: model.depositStatus
                            pendingReschedule: model.pendingReschedule
                            x: model.leftFraction * column.width
                            y: model.top
                            width: model.widthFraction * column.width
                            wordRoom: model.wordRoom * column.width
                            height: model.blockHeight
                            onTapped: view.vm.openBlock(column.index, block.index)
                        }
                    }
                    Repeater {
                        model: column.overflow
                        delegate: ApptOverflowBadge {
                            id: badge
                            required property var modelData
                            objectName: "apptWeekOverflow"
                            x: column.width - width - 4
                            y: modelData.top
                            z: 2
                            count: modelData.count
                            onTapped: hiddenMenu.openFor(column.index, badge, column.hidden)
                        }
                    }
                }
            }
        }
        Rectangle {
            objectName: "apptWeekNowLine"
            visible: view.vm.hasNow && view.vm.nowY >= 0 && view.vm.nowY <= view.vm.gridHeight
            y: view.vm.nowY - 0.5
            width: grid.width
            height: 1
            z: 3
            color: Theme.withAlpha(Theme.accent, 0.65)
        }
    }

    Popup {
        id: hiddenMenu
        property int day: -1
        property var rows: []
        function openFor(day, anchorItem, rows) {
            hiddenMenu.day = day
            hiddenMenu.rows = rows
            const at = anchorItem.mapToItem(view, 0, anchorItem.height)
            hiddenMenu.x = Math.max(0, Math.min(at.x + anchorItem.width - width, view.width - width))
            hiddenMenu.y = at.y + 4
            hiddenMenu.open()
        }
        width: 250
        padding: 6
        modal: false
        dim: false
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle { radius: 12; color: Theme.cardSurface; border.width: 1; border.color: Theme.cardOutline }
        contentItem: Column {
            objectName: "apptWeekHiddenList"
            Repeater {
                model: hiddenMenu.rows
                delegate: ApptListEntry {
                    required property var modelData
                    required property int index
                    width: hiddenMenu.availableWidth
                    entry: modelData
                    use24h: view.vm.use24h
                    onTapped: { hiddenMenu.close(); view.vm.openHidden(hiddenMenu.day, index) }
                }
            }
        }
    }
}

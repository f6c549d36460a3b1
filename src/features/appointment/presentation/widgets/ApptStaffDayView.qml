pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The staff day view: a head per staff column along the top, the time axis down the left, and the
// grid of columns with their shading, gridlines, blocks and overflow badges, the current-time line
// over them on today's grid. The header follows the grid sideways and the axis follows it up and
// down (and the other way round). Everything comes from the view-model's rows.
Item {
    id: day
    objectName: "apptStaffDayView"
    required property ApptDayViewModel vm
    property bool isDark: Theme.dark
    readonly property real axisWidth: 56
    readonly property real headerHeight: 56
    // Borders and gridlines are half a point thin, but never thinner than one pixel of the screen:
    // on a screen of one pixel per point a half-pixel line shows on some columns and not on others.
    readonly property real hairline: Math.max(0.5, 1 / Screen.devicePixelRatio)
    readonly property real hourLine: Math.max(0.6, 1 / Screen.devicePixelRatio)
    property bool syncing: false

    onWidthChanged: day.vm.setAvailableWidth(width)
    Component.onCompleted: day.vm.setAvailableWidth(width)

    function syncScroll(target, property, value) {
        if (day.syncing || target[property] === value)
            return
        day.syncing = true
        target[property] = value
        day.syncing = false
    }

    function scrollToNowIfPending() {
        if (!day.vm.scrollToNowPending || grid.height <= 0)
            return
        const maxY = Math.max(0, grid.contentHeight - grid.height)
        grid.contentY = Math.max(0, Math.min(maxY, day.vm.nowY - grid.height / 3))
        day.vm.scrolledToNow()
    }

    // The scroll to the current time once the grid has its size, on the next turn.
    Timer {
        id: scrollLater
        interval: 0
        onTriggered: day.scrollToNowIfPending()
    }

    Connections {
        target: day.vm
        function onLayoutChanged() { scrollLater.restart() }
        function onScrollToFocus(y, columnLeft) {
            const maxY = Math.max(0, grid.contentHeight - grid.height)
            grid.contentY = Math.max(0, Math.min(maxY, y - grid.height / 4))
            if (columnLeft < 0)
                return
            const inView = columnLeft >= grid.contentX && columnLeft + day.vm.columnWidth <= grid.contentX + grid.width
            if (!inView) {
                const maxX = Math.max(0, grid.contentWidth - grid.width)
                grid.contentX = Math.max(0, Math.min(maxX, columnLeft))
            }
        }
    }

    Text {
        objectName: "apptNoActiveStaff"
        visible: day.vm.noStaff
        anchors.centerIn: parent
        text: Loc.tr3("No active staff", "無在職員工", "无在职员工")
        textFormat: Text.PlainText
        color: Theme.secondaryText
        font: Theme.font("bodyLarge", Ui.sx)
    }

    // The column heads.
    Rectangle {
        id: headerRow
        visible: !day.vm.noStaff
        width: parent.width
        height: day.headerHeight
        color: Theme.pageBackground
        Flickable {
            id: headerFlick
            x: day.axisWidth
            width: parent.width - day.axisWidth
            height: parent.height
            contentWidth: day.vm.gridWidth
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            onContentXChanged: day.syncScroll(grid, "contentX", contentX)
            Row {
                Repeater {
                    model: day.vm.columns
                    delegate: Rectangle {
                        id: head
                        required property int index
                        required property string first
                        required property string initials
                        required property string countText
                        objectName: "apptStaffHead_" + index
                        width: day.vm.columnWidth
                        height: day.headerHeight
                        color: headTap.pressed ? Theme.pressedFill : Theme.clear
                        radius: 6
                        Rectangle { anchors.right: parent.right; width: day.hairline; height: parent.height; color: Theme.apptGridLine }
                        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: day.hairline; color: Theme.apptGridLine }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 10
                            width: parent.width - 20
                            spacing: 2
                            Row {
                                spacing: 6
                                width: parent.width
                                Rectangle {
                                    width: 20; height: 20; radius: 10
                                    color: Theme.apptAvatar
                                    Text {
                                        anchors.centerIn: parent
                                        text: head.initials.length > 0 ? head.initials.charAt(0) : ""
                                        textFormat: Text.PlainText
                                        color: Theme.onBrand
                                        font.pixelSize: 11
                                        font.weight: Font.DemiBold
                                    }
                                }
                                Text {
                                    objectName: "apptStaffHeadName"
                                    width: parent.width - 26
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: head.first
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    color: Theme.primaryText
                                    font.pixelSize: 14
                                    font.weight: Font.Bold
                                }
                            }
                            Text {
                                objectName: "apptStaffHeadCount"
                                text: head.countText
                                textFormat: Text.PlainText
                                color: Theme.secondaryText
                                font.pixelSize: 12
                            }
                        }
                        MouseArea {
                            id: headTap
                            anchors.fill: parent
                            onClicked: day.vm.newForStaff(head.index)
                        }
                    }
                }
            }
        }
    }

    // The time axis.
    Rectangle {
        visible: !day.vm.noStaff
        y: day.headerHeight
        width: day.axisWidth
        height: parent.height - day.headerHeight
        color: Theme.pageBackground
        Rectangle { anchors.right: parent.right; width: day.hairline; height: parent.height; color: Theme.apptGridLine }
        Flickable {
            id: axisFlick
            anchors.fill: parent
            contentHeight: day.vm.gridHeight
            contentWidth: width
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            onContentYChanged: day.syncScroll(grid, "contentY", contentY)
            Repeater {
                model: day.vm.axisLabels
                delegate: Text {
                    required property var modelData
                    width: day.axisWidth
                    y: modelData.top
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData.text
                    textFormat: Text.PlainText
                    color: modelData.hour ? Theme.apptAxisText : Theme.withAlpha(Theme.apptAxisText, 0.65)
                    font.pixelSize: modelData.hour ? 13 : 12
                    font.weight: modelData.hour ? Font.DemiBold : Font.Medium
                }
            }
            Rectangle {
                objectName: "apptNowPill"
                visible: day.vm.nowY >= 0 && day.vm.nowY <= day.vm.gridHeight
                x: 4
                width: day.axisWidth - 8
                height: 16
                y: Math.max(0, Math.min(day.vm.gridHeight - 16, day.vm.nowY - 8))
                radius: 8
                color: Theme.accent
                Text {
                    anchors.centerIn: parent
                    text: day.vm.nowText
                    textFormat: Text.PlainText
                    color: day.isDark ? Theme.pageBackground : Theme.onBrand
                    font.pixelSize: 9
                    font.weight: Font.Bold
                }
            }
        }
    }

    // The grid.
    Flickable {
        id: grid
        objectName: "apptDayGrid"
        visible: !day.vm.noStaff
        x: day.axisWidth
        y: day.headerHeight
        width: parent.width - day.axisWidth
        height: parent.height - day.headerHeight
        contentWidth: day.vm.gridWidth
        contentHeight: day.vm.gridHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        onContentXChanged: day.syncScroll(headerFlick, "contentX", contentX)
        onContentYChanged: day.syncScroll(axisFlick, "contentY", contentY)
        onHeightChanged: scrollLater.restart()
        // Six or more columns are wider than the grid: the bar stays shown so the columns to the right
        // can be reached without knowing to drag the grid.
        ScrollBar.horizontal: ScrollBar {
            objectName: "apptDayColumnsBar"
            policy: grid.contentWidth > grid.width + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        // Shading and the taps on free time, per column.
        Row {
            Repeater {
                model: day.vm.columns
                delegate: Item {
                    id: lane
                    required property int index
                    required property var shading
                    required property bool orphaned
                    objectName: "apptColumnBack_" + index
                    width: day.vm.columnWidth
                    height: day.vm.gridHeight
                    Repeater {
                        model: lane.shading
                        delegate: Rectangle {
                            required property var modelData
                            width: lane.width
                            y: modelData.top
                            height: modelData.height
                            color: modelData.timeOff ? Theme.withAlpha(modelData.colour, 0.12) : Theme.withAlpha(Theme.apptShading, 0.10)
                        }
                    }
                    Rectangle { anchors.right: parent.right; width: day.hairline; height: parent.height; color: Theme.apptGridLine }
                    MouseArea {
                        objectName: "apptColumnTap_" + lane.index
                        anchors.fill: parent
                        enabled: !lane.orphaned
                        onClicked: (mouse) => day.vm.tapColumn(lane.index, mouse.y)
                    }
                }
            }
        }

        // One set of gridlines across every column.
        Repeater {
            model: day.vm.gridLines
            delegate: Rectangle {
                required property var modelData
                width: day.vm.gridWidth
                y: modelData.y
                height: modelData.hour ? day.hourLine : day.hairline
                color: Theme.withAlpha(Theme.apptGridLine, modelData.hour ? 0.8 : 0.35)
            }
        }

        // The blocks and overflow badges, per column.
        Row {
            Repeater {
                model: day.vm.columns
                delegate: Item {
                    id: cards
                    required property int index
                    required property ApptRowsModel blocks
                    required property var overflow
                    required property var hidden
                    width: day.vm.columnWidth
                    height: day.vm.gridHeight
                    // A column's cards are made once it comes near the visible part of the grid, and
                    // kept from then on: a wide day opens with only the columns in view drawn.
                    readonly property bool near: (index + 1) * day.vm.columnWidth >= grid.contentX - day.vm.columnWidth
                                                 && index * day.vm.columnWidth <= grid.contentX + grid.width + day.vm.columnWidth
                    property bool made: false
                    onNearChanged: if (near) made = true
                    Component.onCompleted: if (near) made = true
                    Repeater {
                        model: cards.made ? cards.blocks : null
                        delegate: ApptBlockCard {
                            id: block
                            required property int index
                            required property var model
                            x: model.leftFraction * cards.width
                            y: model.top
                            width: model.widthFraction * cards.width
                            wordRoom: model.wordRoom * cards.width
                            height: model.blockHeight
                            large: true
                            isDark: day.isDark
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
                            highlighted: model.highlighted
                            onTapped: day.vm.openBlock(cards.index, block.index)
                        }
                    }
                    Repeater {
                        model: cards.overflow
                        delegate: ApptOverflowBadge {
                            id: badge
                            required property var modelData
                            x: cards.width - width - 4
                            y: modelData.top
                            count: modelData.count
                            onTapped: {
                                overflowPopup.column = cards.index
                                overflowPopup.entries = cards.hidden
                                const p = badge.mapToItem(day, 0, badge.height)
                                overflowPopup.x = Math.max(0, Math.min(day.width - overflowPopup.width, p.x + badge.width - overflowPopup.width))
                                overflowPopup.y = Math.min(day.height - overflowPopup.height, p.y)
                                overflowPopup.open()
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "apptNowLine"
            visible: day.vm.nowY >= 0 && day.vm.nowY <= day.vm.gridHeight
            width: day.vm.gridWidth
            height: 1
            y: day.vm.nowY - 0.5
            color: Theme.withAlpha(Theme.accent, 0.65)
        }
    }

    // The hidden appointments of a column.
    Popup {
        id: overflowPopup
        objectName: "apptOverflowPopup"
        property int column: -1
        property var entries: []
        width: 260
        padding: 4
        modal: false
        background: Rectangle { color: Theme.cardSurface; radius: 10; border.width: 1; border.color: Theme.border }
        contentItem: Column {
            Repeater {
                model: overflowPopup.entries
                delegate: Rectangle {
                    id: entry
                    required property int index
                    required property var modelData
                    objectName: "apptOverflowEntry_" + index
                    width: overflowPopup.availableWidth
                    height: 40
                    radius: 6
                    color: entryTap.pressed ? Theme.pressedFill : Theme.clear
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 8
                        spacing: 8
                        Rectangle {
                            width: 4; height: 22; radius: 2
                            anchors.verticalCenter: parent.verticalCenter
                            color: ApptLook.statusAccent(entry.modelData.status)
                        }
                        Text {
                            width: day.vm.use24h ? 50 : 64
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData.time
                            textFormat: Text.PlainText
                            color: Theme.secondaryText
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                        }
                        Text {
                            width: entry.width - 8 - 4 - 8 - (day.vm.use24h ? 50 : 64) - 8 - party.width - 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData.people
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.primaryText
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                        PartySizeBadge {
                            id: party
                            anchors.verticalCenter: parent.verticalCenter
                            count: entry.modelData.partySize
                            size: 11
                        }
                    }
                    MouseArea {
                        id: entryTap
                        anchors.fill: parent
                        onClicked: {
                            const column = overflowPopup.column
                            overflowPopup.close()
                            day.vm.openHidden(column, entry.index)
                        }
                    }
                }
            }
        }
    }
}

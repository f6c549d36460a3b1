pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The drawer of every notice, read and unread, newest first: it slides in from the right edge over a
// dimmed frame and reloads its first page each time it opens. A tap on a row marks it read and opens
// what it points at; a tap on the dimmed frame or the close button closes it with nothing opened.
Item {
    id: drawer
    objectName: "notificationDrawer"
    property NotificationsViewModel vm
    readonly property bool open: vm !== null && vm.drawerOpen
    // 0 out of sight, 1 in place: only opening and closing slide the panel, never a resize.
    property real slide: open ? 1 : 0
    Behavior on slide { NumberAnimation { duration: 260; easing.type: drawer.open ? Easing.OutCubic : Easing.InCubic } }
    visible: slide > 0
    // While it slides out, nothing on it takes a tap: the frame behind is live again at once.
    enabled: open

    // The dimmed frame: a tap on it closes the drawer with nothing opened.
    MouseArea {
        objectName: "notificationDrawerBarrier"
        anchors.fill: parent
        enabled: drawer.open
        onClicked: drawer.vm.closeDrawer()
        Rectangle {
            anchors.fill: parent
            color: Theme.withAlpha(Theme.scrim, 0.25)
            opacity: drawer.open ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 260 } }
        }
    }

    Rectangle {
        id: panel
        objectName: "notificationDrawerPanel"
        width: Ui.w(380)
        height: parent.height
        x: drawer.width - width * drawer.slide
        color: Theme.panelBackground
        MouseArea { anchors.fill: parent } // taps on the panel stay on it

        Item {
            id: header
            width: parent.width
            height: Ui.h(64)
            Text {
                anchors.left: parent.left
                anchors.leftMargin: Ui.w(20)
                anchors.verticalCenter: parent.verticalCenter
                text: Loc.tr3("Notifications", "通知", "通知")
                color: Theme.text
                font: Theme.font("titleLarge", Ui.sx)
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: Ui.w(8)
                anchors.verticalCenter: parent.verticalCenter
                spacing: Ui.w(4)
                KitButton {
                    objectName: "notificationMarkAllRead"
                    anchors.verticalCenter: parent.verticalCenter
                    text: Loc.tr3("Mark all read", "全部標為已讀", "全部标为已读")
                    onClicked: drawer.vm.markAllRead()
                }
                IconActionButton {
                    objectName: "notificationClearAll"
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "broom"
                    enabled: drawer.vm !== null && drawer.vm.history.length > 0
                    opacity: enabled ? 1 : 0.4
                    Accessible.name: Loc.tr3("Clear all", "全部清除", "全部清除")
                    onTapped: if (enabled) drawer.vm.clearAll()
                }
                IconActionButton {
                    objectName: "notificationDrawerClose"
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "close"
                    Accessible.name: Loc.tr3("Close", "關閉", "关闭")
                    onTapped: drawer.vm.closeDrawer()
                }
            }
        }
        Rectangle {
            id: headerLine
            anchors.top: header.bottom
            width: parent.width
            height: 1
            color: Theme.divider
        }

        BusyIndicator {
            objectName: "notificationDrawerSpinner"
            anchors.centerIn: list
            visible: drawer.vm !== null && drawer.vm.history.length === 0 && drawer.vm.historyLoading
            running: visible
        }
        Text {
            objectName: "notificationDrawerEmpty"
            anchors.horizontalCenter: list.horizontalCenter
            y: list.y + Ui.h(120)
            visible: drawer.vm !== null && drawer.vm.history.length === 0 && !drawer.vm.historyLoading
            text: drawer.vm !== null && drawer.vm.historyFailed
                  ? Loc.tr3("Couldn't load notifications", "無法載入通知", "无法加载通知")
                  : Loc.tr3("No notifications yet", "目前沒有通知", "目前没有通知")
            color: Theme.mutedText
            font: Theme.font("bodyMedium", Ui.sx)
        }

        ListView {
            id: list
            objectName: "notificationDrawerList"
            anchors.top: headerLine.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            model: drawer.vm ? drawer.vm.history : []
            boundsBehavior: Flickable.DragOverBounds
            onDragEnded: if (contentY < -Ui.h(64) && drawer.vm) drawer.vm.refreshHistory()
            // The list's end (a spinner, "Load more" or "Retry", or a gap) rides under the last row: a
            // list's own footer is not made in a bound file.
            delegate: Item {
                id: row
                required property var modelData
                required property int index
                readonly property bool last: index === list.count - 1
                width: ListView.view ? ListView.view.width : 0
                height: card.height + (last ? listEnd.height : 0)
                Rectangle {
                    id: card
                    objectName: "notificationRow-" + row.modelData.id
                    width: parent.width
                    height: Math.max(48, content.implicitHeight + Ui.h(24))
                    color: row.modelData.read ? Theme.clear : Theme.withAlpha(Theme.accent, 0.04)
                    Rectangle {
                        id: tile
                        x: Ui.w(16)
                        y: Ui.h(12)
                        width: Ui.r(32)
                        height: Ui.r(32)
                        radius: Ui.r(8)
                        color: Theme.withAlpha(Theme.accent, row.modelData.read ? 0.05 : 0.10)
                        AppIcon {
                            anchors.centerIn: parent
                            name: "calendar-check"
                            size: Ui.r(18)
                            color: row.modelData.read ? Theme.mutedText : Theme.accent
                        }
                    }
                    Column {
                        id: content
                        anchors.left: tile.right
                        anchors.leftMargin: Ui.w(12)
                        anchors.right: dot.left
                        anchors.rightMargin: Ui.w(8)
                        y: Ui.h(12)
                        spacing: Ui.h(2)
                        Text {
                            width: parent.width
                            text: row.modelData.title
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            color: Theme.text
                            font: Theme.font(row.modelData.read ? "bodyCompact" : "labelStrong", Ui.sx)
                        }
                        Text {
                            width: parent.width
                            visible: text !== ""
                            text: row.modelData.body
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            elide: Text.ElideRight
                            maximumLineCount: 2
                            color: Theme.secondaryText
                            font: Theme.font("caption", Ui.sx)
                        }
                        Text {
                            text: row.modelData.time
                            textFormat: Text.PlainText
                            color: Theme.mutedText
                            font: Theme.font("caption", Ui.sx)
                        }
                    }
                    Rectangle {
                        id: dot
                        objectName: "notification_unread_dot"
                        anchors.right: parent.right
                        anchors.rightMargin: Ui.w(16)
                        anchors.verticalCenter: parent.verticalCenter
                        width: Ui.r(8)
                        height: width
                        radius: width / 2
                        color: Theme.accent
                        visible: !row.modelData.read
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.divider
                        visible: row.index < (drawer.vm ? drawer.vm.history.length - 1 : 0)
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: drawer.vm.tapRow(row.modelData.id)
                    }
                }
                Item {
                    id: listEnd
                    visible: row.last
                    y: card.height
                    width: parent.width
                    height: drawer.vm !== null && (drawer.vm.historyHasMore || drawer.vm.historyLoadingMore) ? Ui.h(56) : Ui.h(16)
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: drawer.vm !== null && drawer.vm.historyLoadingMore
                        running: visible
                    }
                    KitButton {
                        objectName: "notificationLoadMore"
                        anchors.centerIn: parent
                        visible: drawer.vm !== null && drawer.vm.historyHasMore && !drawer.vm.historyLoadingMore
                        text: drawer.vm !== null && drawer.vm.historyFailed ? Loc.tr3("Retry", "重試", "重试")
                                                                            : Loc.tr3("Load more", "載入更多", "加载更多")
                        onClicked: drawer.vm.loadMore()
                    }
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// One customer's activity log: newest first, by day, one area at a time, a page at a time.
CustomerDialogShell {
    id: dialog
    required property CustomerActivityViewModel vm
    // The customer as the detail showed them when the log opened.
    required property var customer
    readonly property CustomerActivityViewModel log: vm
    objectName: "customerActivityDialog"
    title: Loc.tr3("Activity Log", "活動紀錄", "活动纪录")
    cardWidth: Ui.w(600)
    fixedHeight: Ui.h(600)
    onCloseRequested: dialog.log.close()
    Connections {
        target: dialog.log
        function onClosed() { dialog.answer(undefined) }
    }

    CustomerSummaryStrip { width: parent.width; customer: dialog.customer }
    CustomersFilterMenu {
        triggerKey: "customerActivityFilter"
        optionKeyPrefix: "customerActivityFilter-"
        label: dialog.log.kindLabel
        options: dialog.log.kindOptions
        onSelected: (value) => dialog.log.setKind(value)
    }
    // The log's end: the first page's dots, the empty and failed texts and "Load more". It rides
    // under the last row, or stands alone while there is none (a list's own footer is not made in a
    // bound file).
    component ActivityListEnd: Column {
        id: listEnd
        property CustomerActivityViewModel log
        topPadding: Ui.h(Theme.spaceLg)
        spacing: Ui.h(Theme.spaceMd)
        BusyIndicatorDots {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: listEnd.log !== null && listEnd.log.loading && listEnd.log.rows.length === 0
        }
        Text {
            objectName: "customerActivityEmpty"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: listEnd.log !== null && listEnd.log.empty
            text: Loc.tr3("No activity yet.", "還沒有任何活動", "还没有任何活动")
            color: Theme.mutedText
            font: Theme.font("bodyCompact", Ui.sx)
        }
        Text {
            objectName: "customerActivityError"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            visible: listEnd.log !== null && listEnd.log.failed
            text: Loc.tr3("We couldn't load the activity. Check the connection and try again.",
                          "無法載入活動，請檢查連線後再試一次。", "无法载入活动，请检查连接后再试一次。")
            color: Theme.mutedText
            font: Theme.font("bodyCompact", Ui.sx)
        }
        KitButton {
            objectName: "customerActivityLoadMore"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: listEnd.log !== null && listEnd.log.hasMore
            enabled: listEnd.log !== null && !listEnd.log.loading
            text: Loc.tr3("Load more", "載入更多", "载入更多")
            onClicked: listEnd.log.loadMore()
        }
    }

    Item {
        width: parent.width
        height: Ui.h(600) - Ui.h(215)
        ListView {
            id: list
            objectName: "customerActivityList"
            anchors.fill: parent
            clip: true
            model: dialog.log.rows
            delegate: Column {
                id: activityRow
                required property var modelData
                required property int index
                width: list.width
                topPadding: activityRow.index === 0 ? 0 : (activityRow.modelData.header.length > 0 ? Ui.h(16) : Ui.h(12))
                spacing: Ui.h(Theme.spaceSm)
                Text {
                    visible: activityRow.modelData.header.length > 0
                    text: activityRow.modelData.header
                    color: Theme.mutedText
                    font: Theme.font("captionStrong", Ui.sx)
                }
                Item {
                    width: parent.width
                    height: Math.max(Ui.r(36), texts.implicitHeight)
                    Rectangle {
                        objectName: "customerActivityIcon-" + activityRow.modelData.index
                        width: Ui.r(36); height: Ui.r(36); radius: width / 2
                        color: activityRow.modelData.money ? Theme.softSuccessFill : Theme.softAccentFill
                        Text {
                            anchors.centerIn: parent
                            text: ({ calendar: "▦", dollar: "$", gift: "✿", note: "✎", star: "★" })[activityRow.modelData.icon] || "★"
                            color: activityRow.modelData.money ? Theme.success : Theme.accent
                            font: Theme.font("toastTitle", Ui.sx)
                        }
                    }
                    Column {
                        id: texts
                        x: Ui.r(36) + Ui.w(12)
                        width: parent.width - x - Ui.w(80)
                        spacing: Ui.h(Theme.space3xs)
                        Text { width: parent.width; text: activityRow.modelData.title; color: Theme.text; font: Theme.font("rowAction", Ui.sx) }
                        Text {
                            width: parent.width
                            visible: activityRow.modelData.subtitle.length > 0
                            text: activityRow.modelData.subtitle
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: Theme.mutedText
                            font: Theme.font("caption", Ui.sx)
                        }
                    }
                    Text { anchors.right: parent.right; text: activityRow.modelData.time; color: Theme.mutedText; font: Theme.font("caption", Ui.sx) }
                }
                ActivityListEnd {
                    width: parent.width
                    visible: activityRow.index === list.count - 1
                    log: dialog.log
                }
            }
        }
        ActivityListEnd {
            width: parent.width
            visible: list.count === 0
            log: dialog.log
        }
    }
}

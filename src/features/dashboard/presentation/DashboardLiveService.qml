pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// What is happening on the floor: the tickets in service, those waiting and today's scheduled
// appointments, each tab a strip of cards.
Column {
    id: section
    objectName: "dashboardLiveService"
    required property LiveServiceViewModel live
    spacing: Ui.h(8)

    Item {
        width: section.width; height: tabs.height
        DashboardSectionTitle {
            anchors.verticalCenter: parent.verticalCenter
            icon: "clock"
            text: Loc.tr3("Live service", "服務進行中", "服务进行中")
        }
        Row {
            id: tabs
            anchors.right: parent.right
            spacing: Ui.w(4)
            BrandTintTabChip {
                objectName: "liveTabInService"
                label: Loc.tr3("In-Service", "服務中", "服务中")
                count: section.live.inServiceCount
                selected: section.live.effectiveTab === LiveServiceViewModel.InService
                onTapped: section.live.selectTab(LiveServiceViewModel.InService)
            }
            BrandTintTabChip {
                objectName: "liveTabWaiting"
                label: Loc.tr3("Waiting", "等待中", "等待中")
                count: section.live.waitingCount
                selected: section.live.effectiveTab === LiveServiceViewModel.Waiting
                onTapped: section.live.selectTab(LiveServiceViewModel.Waiting)
            }
            BrandTintTabChip {
                objectName: "liveTabAppointments"
                visible: section.live.appointmentsEnabled
                label: Loc.tr3("Appointments", "預約", "预约")
                count: section.live.appointmentCount
                selected: section.live.effectiveTab === LiveServiceViewModel.Appointments
                onTapped: section.live.selectTab(LiveServiceViewModel.Appointments)
            }
        }
    }

    Item {
        id: body
        objectName: "liveServiceBody"
        width: section.width
        height: Ui.h(146)
        // A tab change fades the new content in as it slides up from just below its place.
        property int shownTab: section.live.effectiveTab
        onShownTabChanged: if (Theme.animateChanges) enter.restart()
        ParallelAnimation {
            id: enter
            NumberAnimation { target: body; property: "opacity"; from: 0; to: 1; duration: 220; easing.type: Easing.InOutCubic }
            NumberAnimation { target: strip; property: "y"; from: Ui.h(146) * 0.04; to: 0; duration: 220; easing.type: Easing.InOutCubic }
        }

        Row {
            objectName: "liveServiceLoading"
            visible: section.live.contentState === LiveServiceViewModel.Loading
            y: Ui.h(10)
            spacing: Ui.w(20)
            Repeater {
                model: 4
                delegate: Skeleton {
                    required property int index
                    width: Ui.w(240.5); height: Ui.h(130); cornerRadius: 16
                }
            }
        }
        Text {
            objectName: "liveServicePlaceholder"
            visible: section.live.contentState === LiveServiceViewModel.Failed || section.live.contentState === LiveServiceViewModel.Empty
            y: Ui.h(24)
            text: section.live.contentState === LiveServiceViewModel.Failed
                  ? Loc.tr3("Couldn't load dashboard data", "無法載入儀表板資料", "无法载入仪表板资料")
                  : Loc.tr3("No one in service right now", "目前沒有服務中的顧客", "目前没有服务中的顾客")
            textFormat: Text.PlainText
            color: Theme.secondaryText; font: Theme.font("bodyMedium", Ui.sx)
        }
        ListView {
            id: strip
            objectName: "liveServiceStrip"
            visible: section.live.contentState === LiveServiceViewModel.Cards
            width: parent.width; height: parent.height
            topMargin: Ui.h(10)
            orientation: ListView.Horizontal
            spacing: Ui.w(20)
            clip: true
            model: section.live.cards
            readonly property real cardWidth: Ui.w(section.live.cardWidth(count, width / Ui.sx))
            delegate: DashboardLiveCard {
                id: liveCard
                required property var modelData
                objectName: "liveCard-" + modelData.key
                info: modelData
                width: strip.cardWidth
                onTapped: section.live.tapCard(liveCard.modelData.key)
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The day at a glance: the key figures, the desk's three starts and, for staff allowed to see it,
// who is busy, free or on leave.
Item {
    id: screen
    objectName: "dashboardOverviewScreen"
    required property DashboardOverviewViewModel vm
    property var router: null

    readonly property real gap: Ui.w(16)

    AmbientBackground { anchors.fill: parent }

    // Opens the data import's dialog over the dashboard when import jobs wait.
    ImportDialogHost { host: screen.vm.importHost }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: content.height + Ui.h(24) * 2
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            x: Ui.w(24); y: Ui.h(24)
            width: scroller.width - Ui.w(24) * 2
            spacing: Ui.h(24)

            // Today's pulse: the skeleton, the figures or the error.
            Item {
                objectName: "dashboardPulseSection"
                width: content.width
                height: screen.vm.pulseState === DashboardOverviewViewModel.Figures ? figures.height
                        : screen.vm.pulseState === DashboardOverviewViewModel.Failed ? failure.height : pulseSkeleton.height
                DashboardPulseSkeleton {
                    id: pulseSkeleton
                    visible: screen.vm.pulseState === DashboardOverviewViewModel.Skeleton
                    width: parent.width
                }
                Column {
                    id: failure
                    objectName: "dashboardPulseError"
                    visible: screen.vm.pulseState === DashboardOverviewViewModel.Failed
                    width: parent.width
                    topPadding: Ui.h(16); bottomPadding: Ui.h(16)
                    spacing: Ui.h(12)
                    Text {
                        objectName: "dashboardPulseErrorText"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: Loc.tr3("Couldn't load dashboard data", "無法載入儀表板資料", "无法载入仪表板资料")
                        textFormat: Text.PlainText; wrapMode: Text.Wrap
                        color: Theme.secondaryText; font: Theme.font("bodyMedium", Ui.sx)
                    }
                    KitButton {
                        objectName: "dashboardPulseRetry"
                        anchors.horizontalCenter: parent.horizontalCenter
                        filled: true
                        text: Loc.tr3("Retry", "重試", "重试")
                        onClicked: screen.vm.refresh()
                    }
                }
                Column {
                    id: figures
                    visible: screen.vm.pulseState === DashboardOverviewViewModel.Figures
                    width: parent.width
                    spacing: Ui.h(12)
                    Item {
                        width: parent.width; height: Math.max(Ui.h(48), pulseTitle.height)
                        DashboardSectionTitle {
                            id: pulseTitle
                            anchors.verticalCenter: parent.verticalCenter
                            icon: "heart"
                            text: Loc.tr3("Today's Pulse", "今日概況", "今日概况")
                        }
                        Item {
                            objectName: "dashboardRefresh"
                            anchors.right: parent.right
                            width: Math.max(Ui.w(48), updated.implicitWidth); height: Math.max(Ui.h(48), updated.implicitHeight)
                            Text {
                                id: updated
                                objectName: "dashboardUpdated"
                                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                                text: screen.vm.updatedText; textFormat: Text.PlainText
                                color: Theme.mutedText; font: Theme.font("caption", Ui.sx)
                            }
                            MouseArea { anchors.fill: parent; onClicked: screen.vm.refresh() }
                        }
                    }
                    Row {
                        id: kpiRow
                        objectName: "dashboardKpiRow"
                        width: parent.width
                        spacing: Ui.w(12)
                        readonly property int cards: kpiRepeater.count
                        property real tallest: 0
                        Repeater {
                            id: kpiRepeater
                            model: screen.vm.kpiCards
                            delegate: DashboardKpiCard {
                                id: kpi
                                required property var modelData
                                objectName: "kpi-" + modelData.key
                                width: (kpiRow.width - kpiRow.spacing * (kpiRow.cards - 1)) / Math.max(1, kpiRow.cards)
                                height: Math.max(implicitHeight, kpiRow.tallest)
                                title: modelData.title
                                icon: modelData.icon
                                value: modelData.value
                                caption: modelData.caption
                                progress: modelData.progress
                                note: modelData.note
                                showDot: modelData.showDot
                                warning: modelData.warning
                                tappable: modelData.tappable
                                onTapped: screen.vm.tapKpi(kpi.modelData.key)
                                onImplicitHeightChanged: kpiRow.tallest = Math.max(kpiRow.tallest, implicitHeight)
                                Component.onCompleted: kpiRow.tallest = Math.max(kpiRow.tallest, implicitHeight)
                            }
                        }
                    }
                }
            }

            // Priority operations.
            Column {
                objectName: "dashboardPriority"
                width: content.width
                spacing: Ui.h(12)
                DashboardSectionTitle { icon: "star"; text: Loc.tr3("Priority operations", "優先操作", "优先操作") }
                Row {
                    id: priorityRow
                    width: parent.width
                    spacing: Ui.w(12)
                    readonly property int cards: screen.vm.appointmentsEnabled ? 3 : 2
                    readonly property real cardWidth: (width - spacing * (cards - 1)) / cards
                    DashboardPriorityCard {
                        objectName: "priorityQuickSale"
                        width: priorityRow.cardWidth
                        emphasised: true
                        icon: "point-of-sale"
                        label: Loc.tr3("Quick Sale", "快速銷售", "快速销售")
                        onTapped: screen.vm.quickSale()
                    }
                    DashboardPriorityCard {
                        objectName: "priorityNewAppointment"
                        visible: screen.vm.appointmentsEnabled
                        width: priorityRow.cardWidth
                        icon: "calendar"
                        label: Loc.tr3("New Appointment", "新增預約", "新增预约")
                        onTapped: screen.vm.newAppointment()
                    }
                    DashboardPriorityCard {
                        objectName: "priorityWalkIn"
                        width: priorityRow.cardWidth
                        icon: "login"
                        label: Loc.tr3("Walk-in", "Walk-in", "Walk-in")
                        onTapped: screen.vm.walkIn()
                    }
                }
            }

            DashboardLiveService { live: screen.vm.liveService; width: content.width }

            // Staff status, for staff allowed to see it.
            Column {
                objectName: "dashboardStaffStatus"
                visible: screen.vm.showStaffStatus
                width: content.width
                spacing: Ui.h(12)
                DashboardSectionTitle { icon: "people"; text: Loc.tr3("Staff status", "員工狀態", "员工状态") }
                DashboardStaffStrip { vm: screen.vm; width: parent.width }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The queue across the top of the front desk: in service, waiting and today's appointments as
// rows of cards, and the walk-in action.
GlassPanel {
    id: band
    objectName: "queueBand"
    required property FrontDeskViewModel vm
    borderSide: GlassPanel.BorderSide.Bottom

    Item {
        anchors.fill: parent
        anchors.leftMargin: Ui.w(20); anchors.rightMargin: Ui.w(20)
        anchors.topMargin: Ui.h(12); anchors.bottomMargin: Ui.h(14)

        Row {
            id: tabs
            spacing: Ui.w(6)
            FrontDeskBandTab {
                objectName: "bandTabInService"
                label: Loc.tr3("In-Service", "服務中", "服务中")
                count: band.vm.inServiceCount
                selected: band.vm.effectiveTab === FrontDeskViewModel.InService
                onTapped: band.vm.selectTab(FrontDeskViewModel.InService)
            }
            FrontDeskBandTab {
                objectName: "bandTabWaiting"
                label: Loc.tr3("Waiting", "等待中", "等待中")
                count: band.vm.waitingCount
                selected: band.vm.effectiveTab === FrontDeskViewModel.Waiting
                onTapped: band.vm.selectTab(FrontDeskViewModel.Waiting)
            }
            FrontDeskBandTab {
                objectName: "bandTabAppointments"
                visible: band.vm.appointmentsEnabled
                label: Loc.tr3("Appointments", "已預約", "已预约")
                count: band.vm.appointmentCount
                selected: band.vm.effectiveTab === FrontDeskViewModel.Appointments
                onTapped: band.vm.selectTab(FrontDeskViewModel.Appointments)
            }
        }
        Rectangle {
            objectName: "newWalkIn"
            anchors.right: parent.right
            anchors.verticalCenter: tabs.verticalCenter
            height: Ui.h(36); width: walkInRow.implicitWidth + Ui.w(28); radius: height / 2
            color: Theme.accent
            Row {
                id: walkInRow
                anchors.centerIn: parent
                spacing: Ui.w(6)
                Text { text: "+"; color: Theme.onPrimary; font: Theme.font("leadBold", Ui.sx); anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: Loc.tr3("New Walk-in", "新增上門", "新增上门")
                    color: Theme.onPrimary; font: Theme.font("rowAction", Ui.sx)
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea { anchors.fill: parent; onClicked: band.vm.newWalkIn() }
        }

        Item {
            id: body
            anchors.top: tabs.bottom; anchors.topMargin: Ui.h(12)
            anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
            readonly property int tab: band.vm.effectiveTab
            readonly property int state: tab === FrontDeskViewModel.InService ? band.vm.inServiceState
                                       : tab === FrontDeskViewModel.Waiting ? band.vm.waitingState : band.vm.appointmentState

            FrontDeskShimmer {
                anchors.fill: parent
                visible: body.state === FrontDeskViewModel.Loading
            }
            FrontDeskEmptySection {
                objectName: "queueEmpty"
                anchors.fill: parent
                visible: body.state === FrontDeskViewModel.Empty
                icon: body.tab === FrontDeskViewModel.InService ? "clock" : body.tab === FrontDeskViewModel.Waiting ? "people" : "calendar"
                message: body.tab === FrontDeskViewModel.InService ? Loc.tr3("No services in progress", "暫無進行中服務", "暂无进行中服务")
                         : body.tab === FrontDeskViewModel.Waiting ? Loc.tr3("No customers waiting", "暫無等待顧客", "暂无等待顾客")
                         : Loc.tr3("No appointments today", "今日暫無預約", "今日暂无预约")
            }
            ListView {
                objectName: "inServiceRow"
                anchors.fill: parent
                visible: body.tab === FrontDeskViewModel.InService && body.state === FrontDeskViewModel.Cards
                orientation: ListView.Horizontal
                spacing: Ui.w(12)
                clip: true
                model: band.vm.inServiceCards
                delegate: FrontDeskInServiceCard {
                    required property int index
                    width: Ui.w(270); height: ListView.view.height
                    onTapped: band.vm.openTicket(card.ticketId)
                }
            }
            ListView {
                objectName: "waitingRow"
                anchors.fill: parent
                visible: body.tab === FrontDeskViewModel.Waiting && body.state === FrontDeskViewModel.Cards
                orientation: ListView.Horizontal
                spacing: Ui.w(12)
                clip: true
                model: band.vm.waitingCards
                delegate: FrontDeskWaitingCard {
                    required property int index
                    width: Ui.w(270); height: ListView.view.height
                    onTapped: band.vm.tapWaiting(card.ticketId)
                }
            }
            ListView {
                objectName: "appointmentRow"
                anchors.fill: parent
                visible: body.tab === FrontDeskViewModel.Appointments && body.state === FrontDeskViewModel.Cards
                orientation: ListView.Horizontal
                spacing: Ui.w(12)
                clip: true
                model: band.vm.appointmentCards
                delegate: FrontDeskAppointmentCard {
                    required property int index
                    width: Ui.w(270); height: ListView.view.height
                    onTapped: band.vm.tapAppointment(card.appointmentId)
                }
            }
        }
    }
}

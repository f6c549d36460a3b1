pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The queue as a left column (horizontal layout): in service, waiting and today's appointments
// stacked, and the walk-in button at the bottom.
GlassPanel {
    id: qp
    objectName: "queuePanel"
    required property FrontDeskViewModel vm
    borderSide: GlassPanel.BorderSide.Right

    component SectionHeader: Row {
        id: sectionHeader
        property string title
        property int count: 0
        property string icon
        height: Ui.h(36)
        spacing: Ui.w(8)
        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: parent.icon; size: Ui.r(16); color: Theme.accent }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: parent.title
            color: Theme.primaryText; font: Theme.font("labelLarge", Ui.sx)
        }
        Rectangle {
            visible: parent.count > 0
            anchors.verticalCenter: parent.verticalCenter
            height: Ui.h(20); width: Math.max(height, n.implicitWidth + Ui.w(10)); radius: height / 2
            color: Theme.accent
            Text { id: n; anchors.centerIn: parent; text: sectionHeader.count; color: Theme.onPrimary; font: Theme.font("chipBold", Ui.sx) }
        }
    }

    Column {
        id: sections
        anchors.fill: parent
        anchors.margins: Ui.w(14)
        anchors.bottomMargin: Ui.h(14) + walkIn.height + Ui.h(10)
        spacing: Ui.h(6)
        readonly property real listSpace: height - Ui.h(36) * (qp.vm.appointmentsEnabled ? 3 : 2) - spacing * 7
                                          - (qp.vm.showBookingRequests ? Ui.h(43) : 0)
        readonly property real share: listSpace / (qp.vm.appointmentsEnabled ? 7 : 5)

        Item {
            objectName: "bookingRequestsHeader"
            visible: qp.vm.showBookingRequests
            width: parent.width; height: visible ? Ui.h(36) + Ui.h(7) : 0
            SectionHeader { title: Loc.tr3("Booking Requests", "預約請求", "预约请求"); count: qp.vm.bookingRequestCount; icon: "calendar" }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
            MouseArea { anchors.fill: parent; onClicked: qp.vm.openBookingRequests() }
        }
        SectionHeader { title: Loc.tr3("In-Service", "服務中", "服务中"); count: qp.vm.inServiceCount; icon: "clock" }
        Item {
            width: parent.width; height: sections.share * 3
            FrontDeskShimmer { anchors.fill: parent; horizontal: false; visible: qp.vm.inServiceState === FrontDeskViewModel.Loading }
            FrontDeskEmptySection {
                anchors.fill: parent; visible: qp.vm.inServiceState === FrontDeskViewModel.Empty
                message: Loc.tr3("No services in progress", "暫無進行中服務", "暂无进行中服务")
            }
            ListView {
                anchors.fill: parent; clip: true; spacing: Ui.h(8)
                visible: qp.vm.inServiceState === FrontDeskViewModel.Cards
                model: qp.vm.inServiceCards
                delegate: FrontDeskInServiceCard {
                    width: ListView.view.width; height: Ui.h(120)
                    onTapped: qp.vm.openTicket(card.ticketId)
                }
            }
        }
        SectionHeader { title: Loc.tr3("Waiting", "等待中", "等待中"); count: qp.vm.waitingCount; icon: "people" }
        Item {
            width: parent.width; height: sections.share * 2
            FrontDeskShimmer { anchors.fill: parent; horizontal: false; visible: qp.vm.waitingState === FrontDeskViewModel.Loading }
            FrontDeskEmptySection {
                anchors.fill: parent; visible: qp.vm.waitingState === FrontDeskViewModel.Empty; icon: "people"
                message: Loc.tr3("No customers waiting", "暫無等待顧客", "暂无等待顾客")
            }
            ListView {
                anchors.fill: parent; clip: true; spacing: Ui.h(6)
                visible: qp.vm.waitingState === FrontDeskViewModel.Cards
                model: qp.vm.waitingCards
                delegate: FrontDeskWaitingCard {
                    width: ListView.view.width; height: Ui.h(88)
                    onTapped: qp.vm.tapWaiting(card.ticketId)
                }
            }
        }
        SectionHeader {
            visible: qp.vm.appointmentsEnabled
            title: Loc.tr3("Appointments", "已預約", "已预约"); count: qp.vm.appointmentCount; icon: "calendar"
        }
        Item {
            visible: qp.vm.appointmentsEnabled
            width: parent.width; height: sections.share * 2
            FrontDeskShimmer { anchors.fill: parent; horizontal: false; visible: qp.vm.appointmentState === FrontDeskViewModel.Loading }
            FrontDeskEmptySection {
                anchors.fill: parent; visible: qp.vm.appointmentState === FrontDeskViewModel.Empty; icon: "calendar"
                message: Loc.tr3("No appointments today", "今日暫無預約", "今日暂无预约")
            }
            ListView {
                anchors.fill: parent; clip: true; spacing: Ui.h(6)
                visible: qp.vm.appointmentState === FrontDeskViewModel.Cards
                model: qp.vm.appointmentCards
                delegate: FrontDeskAppointmentCard {
                    width: ListView.view.width; height: Ui.h(88)
                    onTapped: qp.vm.tapAppointment(card.appointmentId)
                }
            }
        }
    }
    Rectangle {
        id: walkIn
        objectName: "newWalkInPanel"
        anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
        anchors.margins: Ui.w(14)
        height: Ui.h(50); radius: Ui.r(12)
        color: Theme.accent
        Text {
            anchors.centerIn: parent
            text: "+  " + Loc.tr3("New Walk-in", "新增上門", "新增上门")
            color: Theme.onPrimary; font: Theme.font("dialogButton", Ui.sx)
        }
        MouseArea { anchors.fill: parent; onClicked: qp.vm.newWalkIn() }
    }
}

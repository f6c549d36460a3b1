pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The appointment book: the calendar header over the body for the shown range (the staff day view,
// the week or the month view), a loading
// placeholder while a new range's appointments arrive, or the failure in words, and the status
// legend under it. The state is the view-model's; every tap goes back to it.
Rectangle {
    id: screen
    objectName: "appointmentScreen"
    required property AppointmentScreenViewModel vm
    color: Theme.pageBackground

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ApptHeader {
            Layout.fillWidth: true
            dateLabel: screen.vm.dateLabel
            view: screen.vm.view
            selectedStaffIds: screen.vm.selectedStaffIds
            staffEntries: screen.vm.staffEntries
            showResources: screen.vm.showResources
            statusFilter: screen.vm.statusFilter
            pendingRequestCount: screen.vm.pendingRequestCount
            onPrevious: screen.vm.previous()
            onNext: screen.vm.next()
            onViewChosen: (view) => screen.vm.switchView(view)
            onNewAppointment: screen.vm.newAppointment()
            onToday: screen.vm.today()
            onDateTapped: screen.vm.showDatePicker()
            onStaffToggled: (staffId) => screen.vm.toggleStaff(staffId)
            onOnShiftChosen: screen.vm.chooseOnShift()
            onClearChosen: screen.vm.clearStaff()
            onResourcesToggled: screen.vm.toggleResources()
            onStatusChosen: (key) => screen.vm.chooseStatus(key)
            onInbox: screen.vm.openInbox()
        }

        Item {
            id: bodyArea
            Layout.fillWidth: true
            Layout.fillHeight: true

            Item {
                id: body
                anchors.fill: parent
                opacity: 1
                Connections {
                    target: screen.vm
                    function onFadeRequested() { fade.restart() }
                }
                NumberAnimation { id: fade; target: body; property: "opacity"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic }

                ApptStaffDayView {
                    anchors.fill: parent
                    visible: screen.vm.body === "view" && screen.vm.view === 0
                    vm: screen.vm.dayView
                }
                ApptWeekView {
                    anchors.fill: parent
                    visible: screen.vm.body === "view" && screen.vm.view === 1
                    vm: screen.vm.weekView
                }
                ApptMonthView {
                    anchors.fill: parent
                    visible: screen.vm.body === "view" && screen.vm.view === 2
                    vm: screen.vm.monthView
                }
            }

            ApptCalendarSkeleton {
                objectName: "apptLoading"
                anchors.fill: parent
                visible: screen.vm.body === "loading"
            }

            Text {
                objectName: "apptLoadError"
                visible: screen.vm.body === "error"
                anchors.centerIn: parent
                width: parent.width - 64
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: screen.vm.errorText
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font: Theme.font("bodyLarge", Ui.sx)
            }
        }

        ApptStatusLegendBar {
            Layout.fillWidth: true
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The calendar's header strip, drawn from the screen's state alone and reporting every tap: the
// arrows round the date pill, Today and the view switch on the left; the staff and status filters,
// the inbox while requests wait, and the new-appointment button (which shrinks to its icon) on the
// right. It keeps nothing.
Rectangle {
    id: header
    objectName: "apptHeader"
    property string dateLabel
    // 0 day, 1 week, 2 month.
    property int view: 0
    property var selectedStaffIds: []
    // {id, name, initials}, in column order.
    property var staffEntries: []
    property bool showResources: false
    property var statusFilter: undefined
    property int pendingRequestCount: 0

    signal previous()
    signal next()
    signal viewChosen(int view)
    signal newAppointment()
    signal today()
    signal dateTapped()
    signal staffToggled(int staffId)
    signal onShiftChosen()
    signal clearChosen()
    signal resourcesToggled()
    signal statusChosen(var key)
    signal inbox()

    implicitHeight: Ui.h(48) + 2 * Ui.h(10)
    // The row's other controls and the gaps between all of them, the filler's none.
    readonly property real othersWidth: previousArrow.implicitWidth + Math.min(datePill.implicitWidth, Ui.w(220))
        + nextArrow.implicitWidth + gap.implicitWidth + todayChip.implicitWidth + viewToggle.implicitWidth
        + staffButton.implicitWidth + statusButton.implicitWidth
        + (header.pendingRequestCount > 0 ? Ui.r(48) + strip.spacing : 0) + 9 * strip.spacing
    color: Theme.pageBackground

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.divider
    }

    RowLayout {
        id: strip
        anchors.fill: parent
        anchors.leftMargin: Ui.w(16)
        anchors.rightMargin: Ui.w(16)
        spacing: Ui.w(8)

        ApptNavArrow {
            id: previousArrow
            Layout.minimumWidth: implicitWidth
            objectName: "apptHeaderPrevious"
            icon: "chevron-left"
            onTapped: header.previous()
        }
        ApptDatePill {
            id: datePill
            objectName: "apptHeaderDate"
            label: header.dateLabel
            Layout.maximumWidth: Ui.w(220)
            Layout.minimumWidth: Ui.w(110)
            onTapped: header.dateTapped()
        }
        ApptNavArrow {
            id: nextArrow
            Layout.minimumWidth: implicitWidth
            objectName: "apptHeaderNext"
            icon: "chevron-right"
            onTapped: header.next()
        }
        Item { id: gap; implicitWidth: Ui.w(8) }
        ApptTodayChip {
            id: todayChip
            Layout.minimumWidth: implicitWidth
            objectName: "apptHeaderToday"
            onTapped: header.today()
        }
        ApptViewToggle {
            id: viewToggle
            Layout.minimumWidth: implicitWidth
            view: header.view
            onChosen: (view) => header.viewChosen(view)
        }
        Item {
            id: filler
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        ApptStaffFilterButton {
            id: staffButton
            Layout.minimumWidth: implicitWidth
            selectedStaffIds: header.selectedStaffIds
            staffEntries: header.staffEntries
            showResources: header.showResources
            onStaffToggled: (staffId) => header.staffToggled(staffId)
            onOnShiftChosen: header.onShiftChosen()
            onClearChosen: header.clearChosen()
            onResourcesToggled: header.resourcesToggled()
        }
        ApptStatusFilterButton {
            id: statusButton
            Layout.minimumWidth: implicitWidth
            statusFilter: header.statusFilter
            onStatusChosen: (key) => header.statusChosen(key)
        }
        Repeater {
            model: header.pendingRequestCount > 0 ? 1 : 0
            delegate: ApptInboxButton {
            Layout.minimumWidth: implicitWidth
                count: header.pendingRequestCount
                onTapped: header.inbox()
            }
        }
        ApptNewButton {
            id: newButton
            // What the rest of the row leaves it.
            available: strip.width - header.othersWidth
            Layout.minimumWidth: Ui.r(48)
            Layout.preferredWidth: showsLabel ? implicitWidth : Ui.r(48)
            Layout.maximumWidth: Layout.preferredWidth
            onTapped: header.newAppointment()
        }
    }
}

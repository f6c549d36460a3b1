import QtQuick
import Glimmerpad

// The day switcher: previous day, the day's label, next day and today.
Row {
    id: nav
    required property TurnSheetViewModel vm
    spacing: Ui.w(8)
    ApptNavArrow { objectName: "turnDayPrevious"; icon: "chevron-left"; side: Ui.r(48); anchors.verticalCenter: parent.verticalCenter; onTapped: nav.vm.stepDay(-1) }
    ApptDatePill { objectName: "turnDayLabel"; label: nav.vm.dayLabel; anchors.verticalCenter: parent.verticalCenter; onTapped: nav.vm.pickDay() }
    ApptNavArrow { objectName: "turnDayNext"; icon: "chevron-right"; side: Ui.r(48); anchors.verticalCenter: parent.verticalCenter; onTapped: nav.vm.stepDay(1) }
    Item { width: Ui.w(8); height: 1 }
    ApptTodayChip { objectName: "turnDayToday"; anchors.verticalCenter: parent.verticalCenter; onTapped: nav.vm.showToday() }
}

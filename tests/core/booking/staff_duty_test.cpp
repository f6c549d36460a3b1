// The one rule of who works at a moment and on a day, from the schedule rows, time off and the
// time clock.

#include "core/booking/booking_staff_rules.h"
#include "core/booking/staff_duty.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::booking;

namespace {

// Tuesday 4 March 2025 and the days around it.
QDateTime dutyAt(int day, int hour, int minute = 0) { return QDateTime(QDate(2025, 3, day), QTime(hour, minute)); }

// Without a date the row repeats every week on its weekday. With one it counts for that date only.
// Minutes count from midnight and the end minute is excluded.
ShiftWindow dutyShift(int weekday, int start, int end, std::optional<std::string> date = std::nullopt) {
    ShiftWindow s;
    s.weekday = weekday;
    s.startMinute = start;
    s.endMinute = end;
    s.effectiveDate = std::move(date);
    return s;
}

// Without an effect the window is leave and takes time away. With the effect "available" it adds
// working time instead.
utils::TimeOffWindow dutyOff(QDateTime from, QDateTime to, std::optional<QString> effect = std::nullopt) {
    return {std::move(from), std::move(to), std::move(effect)};
}

} // namespace

TEST(StaffDuty, AtAMomentLeaveComesFirstThenShiftsExtraHoursAndTheClock) {
    const std::vector<ShiftWindow> nineToFive{dutyShift(2, 540, 1020)};
    // Leave from 10:00 up to but not including 12:00, inside the shift, so the cases can test both
    // edges: on leave at 10:00, back on shift at 12:00.
    const std::vector<utils::TimeOffWindow> leave{dutyOff(dutyAt(4, 10), dutyAt(4, 12))};
    const std::vector<utils::TimeOffWindow> extra{dutyOff(dutyAt(4, 18), dutyAt(4, 20), QStringLiteral("available"))};
    // The dated row, 14:00 to 18:00, replaces the weekly row on 4 March and is not added to it. At
    // 10:00 that day the person is off although the weekly row covers the time, and a week later
    // the weekly row applies again.
    const std::vector<ShiftWindow> dated{dutyShift(2, 540, 1020), dutyShift(2, 840, 1080, "2025-03-04")};
    struct Case {
        const char* name;
        QDateTime at;
        std::vector<ShiftWindow> shifts;
        std::vector<utils::TimeOffWindow> off;
        // Being clocked in turns a day without a shift into duty, but it does not lift leave: at
        // 11:00 during leave the answer is still onLeave.
        bool clockedIn;
        StaffDuty duty;
    };
    const Case cases[] = {
        {"inside the shift", dutyAt(4, 16, 59), nineToFive, {}, false, StaffDuty::onShift},
        {"the shift's end minute", dutyAt(4, 17), nineToFive, {}, false, StaffDuty::off},
        {"another weekday", dutyAt(5, 10), nineToFive, {}, false, StaffDuty::off},
        {"leave from its first moment", dutyAt(4, 10), nineToFive, leave, false, StaffDuty::onLeave},
        {"leave ends at 12:00", dutyAt(4, 12), nineToFive, leave, false, StaffDuty::onShift},
        {"leave even when clocked in", dutyAt(4, 11), nineToFive, leave, true, StaffDuty::onLeave},
        {"extra hours without a shift", dutyAt(4, 18), {}, extra, false, StaffDuty::onShift},
        {"after the extra hours", dutyAt(4, 20), {}, extra, false, StaffDuty::off},
        {"clocked in on a day without a shift", dutyAt(5, 10), nineToFive, {}, true, StaffDuty::onShift},
        {"a dated row replaces the weekly one", dutyAt(4, 10), dated, {}, false, StaffDuty::off},
        {"inside the dated row", dutyAt(4, 15), dated, {}, false, StaffDuty::onShift},
        {"the weekly row a week later", dutyAt(11, 10), dated, {}, false, StaffDuty::onShift},
        {"a weekly row stored with an empty date", dutyAt(4, 10), {dutyShift(2, 540, 1020, "")}, {}, false, StaffDuty::onShift},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(staffDutyAt(c.at, c.shifts, c.off, c.clockedIn), c.duty);
    }
}

TEST(StaffDuty, OnADaySomeMinuteOfTheDaysRowsMustBeFreeOfLeave) {
    // A row of one hour, minutes 540 to 599, short enough for leave to cover it completely.
    const std::vector<ShiftWindow> nineToTen{dutyShift(2, 540, 600)};
    struct Case {
        const char* name;
        QDate day;
        std::vector<utils::TimeOffWindow> off;
        bool clockedIn;
        // One free minute is enough for the day to count. Leave from 09:00 to 10:00 takes all 60
        // minutes, while leave ending at 09:59 stops before minute 599 and the day still counts.
        // Extra hours are not subtracted, even when they cover the whole row.
        bool works;
    };
    const Case cases[] = {
        {"a day of its rows", QDate(2025, 3, 4), {}, false, true},
        {"a day without rows", QDate(2025, 3, 5), {}, false, false},
        {"leave over the whole row", QDate(2025, 3, 4), {dutyOff(dutyAt(4, 9), dutyAt(4, 10))}, false, false},
        {"leave to 09:59 leaves minute 599", QDate(2025, 3, 4), {dutyOff(dutyAt(4, 9), dutyAt(4, 9, 59))}, false, true},
        {"extra hours block nothing", QDate(2025, 3, 4), {dutyOff(dutyAt(4, 9), dutyAt(4, 10), QStringLiteral("available"))}, false, true},
        {"clocked in on a day without rows", QDate(2025, 3, 5), {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(staffWorksOn(c.day, nineToTen, c.off, c.clockedIn), c.works);
    }
}

TEST(StaffDuty, AWindowWorksWhenOneOfTheRowsThatApplyThatDayHoldsItWhole) {
    const std::vector<ShiftWindow> nineToFive{dutyShift(2, 540, 1020)};
    // A dated row for Tuesday the 4th that carries another weekday: the date decides, as for a moment.
    const std::vector<ShiftWindow> datedOtherDay{dutyShift(2, 540, 1020), dutyShift(3, 780, 1020, "2025-03-04")};
    // 5 March has no shift row, so the extra hours alone must hold the window: 10:00-11:00 fits in
    // 09:00-12:00, while 11:00-13:00 runs past the end.
    const std::vector<utils::TimeOffWindow> extra{dutyOff(dutyAt(5, 9), dutyAt(5, 12), QStringLiteral("available"))};
    struct Case {
        const char* name;
        QDateTime start;
        QDateTime end;
        std::vector<ShiftWindow> shifts;
        std::vector<utils::TimeOffWindow> off;
        bool works;
    };
    // The window has to fit whole. It may end exactly at 17:00, but 16:30-17:30 fails although
    // half of it lies in the row. Leave counts only when it really overlaps: leave ending at 10:00
    // does not disturb a window starting then.
    const Case cases[] = {
        {"inside the row", dutyAt(4, 10), dutyAt(4, 11), nineToFive, {}, true},
        {"ending at the row's end", dutyAt(4, 16), dutyAt(4, 17), nineToFive, {}, true},
        {"running past the row's end", dutyAt(4, 16, 30), dutyAt(4, 17, 30), nineToFive, {}, false},
        {"leave touching its start", dutyAt(4, 10), dutyAt(4, 11), nineToFive, {dutyOff(dutyAt(4, 9), dutyAt(4, 10))}, true},
        {"leave overlapping it", dutyAt(4, 10), dutyAt(4, 11), nineToFive, {dutyOff(dutyAt(4, 10, 30), dutyAt(4, 12))}, false},
        {"the dated row replaces the weekly one", dutyAt(4, 10), dutyAt(4, 11), datedOtherDay, {}, false},
        {"inside the dated row", dutyAt(4, 14), dutyAt(4, 15), datedOtherDay, {}, true},
        {"extra hours spanning it", dutyAt(5, 10), dutyAt(5, 11), nineToFive, extra, true},
        {"extra hours ending inside it", dutyAt(5, 11), dutyAt(5, 13), nineToFive, extra, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unlike the other two checks, this one is given no clock-in, so a window is judged by
        // rows and time off alone.
        EXPECT_EQ(isStaffWorkingWindow(c.start, c.end, c.shifts, c.off), c.works);
        // Ties the window rule to the moment rule, so a change to one that breaks the other shows
        // up here. Only the start is compared: a window may end at 17:00, and at that minute the
        // person is already off.
        if (c.works && c.off.empty()) {
            EXPECT_EQ(staffDutyAt(c.start, c.shifts, c.off), StaffDuty::onShift) << "a working window starts on duty";
        }
    }
}

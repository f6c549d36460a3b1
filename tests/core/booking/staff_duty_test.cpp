// The one rule of who works at a moment and on a day, from the schedule rows, time off and the
// time clock.

#include "core/booking/staff_duty.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::booking;

namespace {

// Tuesday 4 March 2025 and the days around it.
QDateTime dutyAt(int day, int hour, int minute = 0) { return QDateTime(QDate(2025, 3, day), QTime(hour, minute)); }

ShiftWindow dutyShift(int weekday, int start, int end, std::optional<std::string> date = std::nullopt) {
    ShiftWindow s;
    s.weekday = weekday;
    s.startMinute = start;
    s.endMinute = end;
    s.effectiveDate = std::move(date);
    return s;
}

utils::TimeOffWindow dutyOff(QDateTime from, QDateTime to, std::optional<QString> effect = std::nullopt) {
    return {std::move(from), std::move(to), std::move(effect)};
}

} // namespace

TEST(StaffDuty, AtAMomentLeaveComesFirstThenShiftsExtraHoursAndTheClock) {
    const std::vector<ShiftWindow> nineToFive{dutyShift(2, 540, 1020)};
    const std::vector<utils::TimeOffWindow> leave{dutyOff(dutyAt(4, 10), dutyAt(4, 12))};
    const std::vector<utils::TimeOffWindow> extra{dutyOff(dutyAt(4, 18), dutyAt(4, 20), QStringLiteral("available"))};
    const std::vector<ShiftWindow> dated{dutyShift(2, 540, 1020), dutyShift(2, 840, 1080, "2025-03-04")};
    struct Case {
        const char* name;
        QDateTime at;
        std::vector<ShiftWindow> shifts;
        std::vector<utils::TimeOffWindow> off;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(staffDutyAt(c.at, c.shifts, c.off, c.clockedIn), c.duty);
    }
}

TEST(StaffDuty, OnADaySomeMinuteOfTheDaysRowsMustBeFreeOfLeave) {
    const std::vector<ShiftWindow> nineToTen{dutyShift(2, 540, 600)};
    struct Case {
        const char* name;
        QDate day;
        std::vector<utils::TimeOffWindow> off;
        bool clockedIn;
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

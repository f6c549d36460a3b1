// One day's turn sheet from its sources: who has a column, the duty facts of another day's noon,
// the appointments left unread while the module is off, the catalogue's failure absorbed.

#include "features/dashboard/data/turn_sheet_day.h"

#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace glimmerpad;
using namespace glimmerpad::dashboard;

namespace {

staff::StaffDto daySheetStaff(std::int64_t id, bool active, bool provides) {
    staff::StaffDto s;
    s.id = id;
    s.name = QStringLiteral("Staff %1").arg(id);
    s.isActive = active;
    s.providesServices = provides;
    return s;
}

} // namespace

TEST(TurnSheetDay, ColumnsDutyAtNoonAndTheSourcesItReads) {
    const QDate today(2026, 3, 5);
    struct Seen {
        std::vector<QString> windows;
        std::vector<std::optional<QDateTime>> dutyAt;
    };
    // The source lambdas hold copies of this pointer, so they all write to one record. An empty
    // dutyAt entry means duty was asked for as of now.
    auto seen = std::make_shared<Seen>();
    bool appointmentsOn = false;
    TurnSheetDaySources sources;
    sources.tickets = [](QDate) { return test::ready(std::vector<models::TicketWithDetails>{}); };
    sources.appointments = [seen](QString key) {
        seen->windows.push_back(key);
        return test::ready(std::vector<appointment::AppointmentDto>{});
    };
    // Staff 3 is inactive and staff 4 provides no services. The remaining 1, 2 and 5 cover the
    // three duty cases set below: scheduled, on leave and neither.
    sources.allStaff = [] {
        return test::ready(std::vector<staff::StaffDto>{daySheetStaff(1, true, true), daySheetStaff(2, true, true),
                                                        daySheetStaff(3, false, true), daySheetStaff(4, true, false),
                                                        daySheetStaff(5, true, true)});
    };
    sources.duty = [seen](std::optional<QDateTime> at) {
        seen->dutyAt.push_back(at);
        staff::OnDutyStaffIds duty;
        duty.scheduledToday = {1};
        duty.onLeaveNow = {2};
        return test::ready(duty);
    };
    // Fails on every call, yet both loads below must still complete, and the first must return its
    // columns.
    sources.services = [] {
        return test::failed<std::vector<models::ServiceDto>>(std::make_exception_ptr(std::runtime_error("catalogue down")));
    };
    // Reads the flag by reference, so turning it on later changes these same sources without
    // rebuilding them.
    sources.appointmentsEnabled = [&appointmentsOn] { return appointmentsOn; };

    const std::vector<TurnColumn> yesterday = test::waitFor(loadTurnSheetDay(sources, today.addDays(-1), today));
    ASSERT_EQ(seen->dutyAt.size(), 1u);
    EXPECT_EQ(seen->dutyAt[0], QDateTime(today.addDays(-1), QTime(12, 0))) << "another day's duty is that of its noon";
    EXPECT_TRUE(seen->windows.empty()) << "appointments off: not read";
    std::vector<std::int64_t> ids;
    for (const auto& c : yesterday)
        ids.push_back(c.staff.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 5})) << "the inactive and those who serve nobody have no column";
    // Positions follow the ids checked above: index 1 is staff 2 and index 2 is staff 5.
    EXPECT_TRUE(yesterday[1].onLeave);
    EXPECT_TRUE(yesterday[2].offToday) << "neither scheduled nor on leave";

    appointmentsOn = true;
    // The columns are dropped here; this load is run for what it asks of the sources.
    test::waitFor(loadTurnSheetDay(sources, today, today));
    EXPECT_EQ(seen->dutyAt.back(), std::nullopt) << "today's duty is now's";
    // One entry after two loads: the window runs from the day's midnight to the next.
    EXPECT_EQ(seen->windows, (std::vector<QString>{"2026-03-05T00:00:00.000/2026-03-06T00:00:00.000"}));
    EXPECT_EQ(turnSheetDayKey(today), "2026-03-05");
    // The day comes from the date part of a timestamp; text in another form throws instead of
    // giving an invalid date.
    EXPECT_EQ(turnSheetDayOf("2026-03-05T09:30:00.000"), today);
    EXPECT_THROW(turnSheetDayOf("March 5"), std::invalid_argument);
}

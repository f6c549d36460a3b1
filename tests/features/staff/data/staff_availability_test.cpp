// Availability at a moment, the on-duty sets and the staff picker's list.

#include "core/models/ticket_with_details.h"
#include "features/staff/data/staff_availability.h"
#include "features/staff/data/staff_schedule_repository.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::staff;

namespace {

// 2025-03-04 and 2025-03-11 are Tuesdays.
QDateTime availAt(int day, int h, int m, int s = 0) {
    // The fixed month makes the day number choose the weekday: 4 and 11 are Tuesdays, 5 a
    // Wednesday, 6 a Thursday. Local time keeps weekday and minute of day the same in whatever
    // zone the test runs.
    return QDateTime(QDate(2025, 3, day), QTime(h, m, s), Qt::LocalTime);
}

// Start and end are minutes since midnight, so 540 to 1020 is 9:00 to 17:00, and weekday 2 is
// Tuesday. Without a date the row repeats weekly; with one ("2025-03-04") it belongs to that date
// alone.
WeeklyShift availShift(int weekday, int start, int end, std::optional<QString> date = std::nullopt) {
    WeeklyShift s;
    s.weekday = weekday;
    s.startMinute = start;
    s.endMinute = end;
    s.effectiveDate = std::move(date);
    return s;
}

// The effect decides what the interval means: the default takes the person away, while "available"
// turns the same interval into extra hours.
TimeOff availTimeOff(QDateTime from, QDateTime to, QString effect = QStringLiteral("unavailable")) {
    TimeOff t;
    t.startAt = std::move(from);
    t.endAt = std::move(to);
    t.type = QStringLiteral("Vacation");
    t.effect = std::move(effect);
    return t;
}

// An empty category list does not limit the person: Ivy has none below and is still offered for
// category 3, while Zoe, with only 9, is not.
StaffDto availStaff(std::int64_t id, QString name, bool provides = true, std::vector<std::int64_t> categories = {}) {
    StaffDto s;
    s.id = id;
    s.name = std::move(name);
    s.providesServices = provides;
    s.serviceCategoryIds = std::move(categories);
    return s;
}

TEST(StaffAvailability, TimeOffBoundsShiftsAndDatedRows) {
    const std::vector<WeeklyShift> none;
    const std::vector<TimeOff> leave{availTimeOff(availAt(4, 10, 0), availAt(4, 12, 0))};
    const std::vector<TimeOff> extra{availTimeOff(availAt(4, 10, 0), availAt(4, 12, 0), "available")};
    EXPECT_EQ(resolveAvailability(false, availAt(4, 10, 0), none, leave), AvailabilityState::onLeave)
        << "the start is included, as the pickers and the calendar count it";
    EXPECT_EQ(resolveAvailability(false, availAt(4, 12, 0), none, leave), AvailabilityState::off)
        << "the end is excluded";
    EXPECT_EQ(resolveAvailability(false, availAt(4, 10, 0, 1), none, leave), AvailabilityState::onLeave);
    EXPECT_EQ(resolveAvailability(true, availAt(4, 10, 0, 1), none, extra), AvailabilityState::available)
        << "extra hours count without a shift and even when busy";

    // 17:00 is minute 1020, the row's end, and already outside; 16:59 is minute 1019 and inside.
    // The busy flag matters only once a shift covers the moment, where it turns available into
    // busy.
    const std::vector<WeeklyShift> day{availShift(2, 540, 1020)};
    EXPECT_EQ(resolveAvailability(false, availAt(4, 17, 0), day, {}), AvailabilityState::off);
    EXPECT_EQ(resolveAvailability(false, availAt(4, 16, 59), day, {}), AvailabilityState::available);
    EXPECT_EQ(resolveAvailability(true, availAt(4, 16, 59), day, {}), AvailabilityState::busy);
    EXPECT_EQ(resolveAvailability(false, availAt(5, 10, 0), day, {}), AvailabilityState::off) << "Wednesday";

    // The dated row runs from 14:00 to 18:00. On the 4th it is the only row that counts, so 10:00
    // is off although the weekly row would cover it; on the 11th the weekly row applies again.
    const std::vector<WeeklyShift> withDated{availShift(2, 540, 1020), availShift(2, 840, 1080, "2025-03-04")};
    EXPECT_EQ(resolveAvailability(false, availAt(4, 10, 0), withDated, {}), AvailabilityState::off)
        << "the dated row replaces the weekly one on its date";
    EXPECT_EQ(resolveAvailability(false, availAt(4, 15, 0), withDated, {}), AvailabilityState::available);
    EXPECT_EQ(resolveAvailability(false, availAt(11, 10, 0), withDated, {}), AvailabilityState::available);
    // Only the day is asked about, not the hour: 6:00 lies before both rows start and the answer
    // is still yes.
    EXPECT_TRUE(hasShiftOnDay(availAt(4, 6, 0), withDated));
    EXPECT_FALSE(hasShiftOnDay(availAt(5, 6, 0), withDated));
}

TEST(StaffAvailability, ProcessingSegmentsFreeTheStaffMember) {
    models::TicketServiceDto line;
    // Segments follow one another from this start: blocked runs 10:00 to 10:10, processing 10:10
    // to 10:30. Only the processing part frees the person, with its start included and its end
    // excluded.
    line.extrasStartAt = availAt(4, 10, 0);
    line.extraTimesJson =
        QStringLiteral(R"([{"kind":"blocked","durationMinutes":10},{"kind":"processing","durationMinutes":20}])");
    EXPECT_FALSE(isStaffInProcessingWindow(line, availAt(4, 10, 5)));
    EXPECT_TRUE(isStaffInProcessingWindow(line, availAt(4, 10, 10)));
    EXPECT_TRUE(isStaffInProcessingWindow(line, availAt(4, 10, 29, 59)));
    EXPECT_FALSE(isStaffInProcessingWindow(line, availAt(4, 10, 30)));
    // Text that does not parse gives a plain no instead of an exception, even at 10:10, which was
    // inside the window a moment ago.
    line.extraTimesJson = QStringLiteral("not json");
    EXPECT_FALSE(isStaffInProcessingWindow(line, availAt(4, 10, 10)));
    line.extraTimesJson = QStringLiteral(R"([{"kind":"mystery","durationMinutes":20}])");
    EXPECT_FALSE(isStaffInProcessingWindow(line, availAt(4, 10, 10))) << "unreadable segments count as none";
}

TEST(StaffAvailability, OnDutySetsAtAMoment) {
    StaffScheduleBundle onShift{1, {availShift(2, 540, 1020)}, {}};
    StaffScheduleBundle later{2, {availShift(2, 900, 1200)}, {}};
    StaffScheduleBundle leaveStartsNow{
        3, {availShift(2, 540, 1020)}, {availTimeOff(availAt(4, 10, 0), availAt(4, 18, 0))}};
    StaffScheduleBundle extraHours{4, {}, {availTimeOff(availAt(4, 9, 0), availAt(4, 12, 0), "available")}};
    // At 10:00 staff 1 is in shift and 2 starts only at 15:00, so 2 is just scheduled. Leave takes
    // 3 out of both shift sets although a shift covers the moment. Extra hours put 4 in shift now,
    // but not among those scheduled, since there is no shift row.
    const auto duty = onDutyStaffIdsAt(availAt(4, 10, 0), {onShift, later, leaveStartsNow, extraHours});
    EXPECT_EQ(duty.inShiftNow, (std::set<std::int64_t>{1, 4}));
    EXPECT_EQ(duty.scheduledToday, (std::set<std::int64_t>{1, 2}));
    EXPECT_EQ(duty.onLeaveNow, (std::set<std::int64_t>{3})) << "a time off starting exactly now counts here";
    // The ids are sorted before they are joined, so the same staff in another order give the same
    // key.
    EXPECT_EQ(staffScheduleBundleKey({3, 1, 2}), "1,2,3");
    EXPECT_EQ(staffScheduleBundleKey({}), "");
    EXPECT_EQ(staffPickerSourceKey(std::nullopt), "now");
    EXPECT_EQ(staffPickerSourceKey(availAt(4, 10, 0)), "2025-03-04T10:00:00.000");
}

// Keeps the entries' order, so comparing the names checks grouping and sorting at once.
std::vector<QString> availNames(const std::vector<StaffPickerEntry>& entries) {
    std::vector<QString> out;
    for (const auto& e : entries)
        out.push_back(e.staff.name);
    return out;
}

TEST(StaffPickerList, GroupsOrdersAndReasons) {
    const std::vector<StaffDto> active{availStaff(1, "bob"),
                                       availStaff(2, "Amy"),
                                       availStaff(3, "Alice"),
                                       availStaff(4, "Zoe", true, {9}),
                                       availStaff(5, "Ivy"),
                                       availStaff(6, "Kai"),
                                       availStaff(7, "Front desk", false)};
    OnDutyStaffIds duty;
    // Kai (6) is on shift, on leave and busy together, which shows which reason wins. Bob and
    // Alice are on no shift at all.
    duty.inShiftNow = {2, 5, 6};
    duty.scheduledToday = {2, 5, 6};
    duty.onLeaveNow = {6};
    const std::map<std::int64_t, QString> busy{{2, "Gel manicure"}, {6, "Pedicure"}};
    const auto list = buildStaffPickerList(active, active, StaffPickerBasis::day, 3, duty, busy);
    EXPECT_EQ(availNames(list.unavailable), (std::vector<QString>{"Alice", "bob", "Zoe", "Kai", "Amy"}))
        << "by reason (off shift, not set up, on leave, busy), then by name in lower case";
    EXPECT_EQ(list.unavailable[3].reason, StaffPickerReason::onLeave) << "on leave wins over busy";
    EXPECT_EQ(list.unavailable[4].busyLabel, "Gel manicure");
    // Ivy alone passes each test: on shift, not on leave, not busy, and not limited to other
    // categories.
    EXPECT_EQ(availNames(list.available), (std::vector<QString>{"Ivy"}));
    EXPECT_TRUE(list.hasCategory);
    EXPECT_FALSE(list.noActiveStaffForCategory);
    EXPECT_FALSE(list.entryFor(7)) << "staff who provide no services are left out when a category is asked";

    // No busy map is passed here, so Amy is available again; Kai stays out because of leave.
    // Within the on-shift group and the rest, the order is that of the input, not of the names:
    // bob comes before Alice.
    const auto open = buildStaffPickerList(active, active, StaffPickerBasis::day, std::nullopt, duty);
    EXPECT_EQ(availNames(open.available), (std::vector<QString>{"Amy", "Ivy", "bob", "Alice", "Zoe", "Front desk"}))
        << "without a category everyone not on leave or busy is available, those on shift now first";
}

TEST(StaffPickerList, BasisDayKeepsLaterShiftsAvailableAfterThoseOnShiftNow) {
    const std::vector<StaffDto> active{availStaff(1, "Later"), availStaff(2, "Now")};
    OnDutyStaffIds duty;
    duty.inShiftNow = {2};
    // "Later" works today but not at this moment. The day basis accepts that and only ranks the
    // person second; the window basis needs a shift at the moment itself.
    duty.scheduledToday = {1, 2};
    const auto day = buildStaffPickerList(active, active, StaffPickerBasis::day, 3, duty);
    EXPECT_EQ(availNames(day.available), (std::vector<QString>{"Now", "Later"}));
    const auto window = buildStaffPickerList(active, active, StaffPickerBasis::window, 3, duty);
    EXPECT_EQ(availNames(window.available), (std::vector<QString>{"Now"}));
    EXPECT_EQ(window.unavailable[0].reason, StaffPickerReason::offShift);
}

TEST(StaffPickerList, TheCurrentStaffMemberStandsApart) {
    // The only one set up for category 3, and present in `all` but not in `active`. Ana and Ben
    // have category 4 alone, so no active person is left for 3.
    const StaffDto gone = availStaff(9, "Former", true, {3});
    std::vector<StaffDto> active{availStaff(1, "Ana", true, {4}), availStaff(2, "Ben", true, {4})};
    std::vector<StaffDto> all = active;
    all.push_back(gone);
    OnDutyStaffIds duty;
    duty.onLeaveNow = {2};
    const auto list = buildStaffPickerList(active, all, StaffPickerBasis::day, 3, duty, {}, 9, {9});
    ASSERT_TRUE(list.current);
    EXPECT_EQ(list.current->staff.name, "Former");
    EXPECT_TRUE(list.current->isCurrent);
    EXPECT_TRUE(list.noActiveStaffForCategory) << "the deactivated current staff member does not count";

    // Ben is current and on leave: he keeps his reason in the separate entry and shows up in
    // neither list. Ana is available despite category 4, because no category is asked.
    const auto onLeave = buildStaffPickerList(active, all, StaffPickerBasis::day, std::nullopt, duty, {}, 2, {2});
    ASSERT_TRUE(onLeave.current);
    EXPECT_EQ(onLeave.current->reason, StaffPickerReason::onLeave);
    EXPECT_EQ(availNames(onLeave.available), (std::vector<QString>{"Ana"}));
    EXPECT_TRUE(onLeave.unavailable.empty());
    // An id found in neither staff list gives no current entry.
    EXPECT_FALSE(buildStaffPickerList(active, all, StaffPickerBasis::day, std::nullopt, duty, {}, 42).current);
}

} // namespace

#include "features/staff/data/shift_badge_rules.h"

namespace {

TEST(ShiftBadgeRules, PillStatePopoverPlacementShiftsAndLeave) {
    using glimmerpad::staff::CurrentSessionKnowledge;
    EXPECT_EQ(shiftPillStateOf(CurrentSessionKnowledge{}), ShiftPillState::unknown) << "no answer yet";
    EXPECT_EQ(shiftPillStateOf(CurrentSessionKnowledge{true, std::nullopt}), ShiftPillState::off)
        << "no session at all";
    // The first member says whether an answer has arrived, the second what it said. Only an
    // answered true is open; an answered false and an answer without a session both read as off.
    EXPECT_EQ(shiftPillStateOf(CurrentSessionKnowledge{true, true}), ShiftPillState::open);
    EXPECT_EQ(shiftPillStateOf(CurrentSessionKnowledge{true, false}), ShiftPillState::off);

    // The popover's right edge lines up with the anchor's: 1000 + 150 - 280 = 870. The next case
    // gives 10 + 100 - 280 = -170 and is raised to the margin of 8. The last is then capped at 290
    // - 280 - 8 = 2, so the cap must come after the raise.
    EXPECT_DOUBLE_EQ(popoverLeft(1000, 150, 280, 1280), 870);
    EXPECT_DOUBLE_EQ(popoverLeft(10, 100, 280, 1280), 8) << "near the left edge";
    EXPECT_DOUBLE_EQ(popoverLeft(10, 100, 280, 290), 2) << "a narrow screen: the right-hand rule wins";

    // The afternoon row stands first on purpose of the check below: the text lists Tuesday's rows
    // by start time, not in the order given.
    const std::vector<WeeklyShift> shifts{availShift(2, 840, 1080), availShift(2, 540, 780), availShift(3, 0, 1440)};
    EXPECT_EQ(todayShiftsText(availAt(4, 8, 0), shifts), "9:00 AM – 1:00 PM, 2:00 PM – 6:00 PM");
    // Minute 1440 is the midnight that ends the day, so it prints like minute 0.
    EXPECT_EQ(todayShiftsText(availAt(5, 8, 0), shifts), "12:00 AM – 12:00 AM");
    EXPECT_EQ(todayShiftsText(availAt(4, 8, 0), {availShift(2, 540, 780), availShift(2, 600, 660, "2025-03-04")}),
              "10:00 AM – 11:00 AM")
        << "a dated row hides the weekday's rows";
    EXPECT_EQ(todayShiftsText(availAt(6, 8, 0), shifts), "");

    const std::vector<TimeOff> offs{availTimeOff(availAt(4, 9, 0), availAt(4, 12, 0), "available")};
    // The effect is not looked at here, unlike in resolveAvailability, where "available" means the
    // person can work.
    EXPECT_TRUE(timeOffRunningAt(availAt(4, 10, 0), offs)) << "extra hours count as on leave here";
    EXPECT_FALSE(timeOffRunningAt(availAt(4, 12, 0), offs)) << "one that ends now does not";
}

} // namespace

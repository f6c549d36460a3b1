/*
 * Checks how a day's tickets and appointments become one column of cells per staff member, and how
 * those columns are weighed, ordered, rotated and dragged. Small factories build the transfer
 * objects, buildStaffTurnSheet turns them into columns, and columnOf and idsOf pick the result
 * apart. The ordering tests skip the builder and use sheet, which fabricates columns directly, so
 * a mistake in building cells cannot disturb them. Dates and times are fixed, and "today" is
 * passed in as an argument, so nothing here depends on the real clock.
 */
#include "features/dashboard/data/turn_order.h"
#include "features/dashboard/data/turn_sheet.h"

#include <gtest/gtest.h>

namespace glimmerpad::dashboard {
namespace {

using models::StaffAssignmentDto;
using models::TicketServiceDto;
using models::TicketWithDetails;

const QDate kDay(2026, 3, 5);

QDateTime at(int hour, int minute) { return QDateTime(kDay, QTime(hour, minute)); }

staff::StaffDto member(std::int64_t id, const char* name, bool active = true) {
    staff::StaffDto s;
    s.id = id;
    s.name = QString::fromUtf8(name);
    s.isActive = active;
    return s;
}

StaffAssignmentDto doneBy(std::int64_t staffId, double ratio = 1.0) {
    StaffAssignmentDto a;
    a.staffId = staffId;
    a.ratio = ratio;
    return a;
}

// The status stays "pending" unless a test says otherwise, even for lines given a start or
// completion time. The kinds expected of cells therefore come from the times and from the ticket's
// status, not from this field.
TicketServiceDto line(std::int64_t id, std::vector<StaffAssignmentDto> staff, const char* status = "pending") {
    TicketServiceDto l;
    l.id = id;
    l.serviceId = 5;
    l.serviceName = QStringLiteral("Gel manicure");
    l.status = QString::fromLatin1(status);
    l.assignments = std::move(staff);
    return l;
}

TicketWithDetails ticket(std::int64_t id, const char* status, std::vector<TicketServiceDto> lines) {
    TicketWithDetails t;
    t.ticket.id = id;
    t.ticket.status = QString::fromLatin1(status);
    // Each ticket is created at 9:30, which is the start expected of a cell whose line has no
    // start time of its own.
    t.ticket.createdAt = at(9, 30);
    t.services = std::move(lines);
    return t;
}

appointment::AppointmentDto booking(std::int64_t id, std::int64_t staffId, QDateTime start, std::int64_t minutes,
                                    const char* status = "scheduled") {
    appointment::AppointmentDto a;
    a.id = id;
    a.scheduledAt = start;
    a.status = QString::fromLatin1(status);
    a.customerName = QStringLiteral("Ann Lee");
    appointment::ApptServiceDto s;
    s.id = 700 + id;
    s.serviceId = 5;
    s.staffId = staffId;
    s.durationMin = minutes;
    s.serviceBaseMin = minutes;
    s.serviceName = QStringLiteral("Balayage");
    a.services.push_back(s);
    return a;
}

// The key 5 matches the serviceId that line() and booking() use, so the given estimate applies to
// every line built here.
std::map<std::int64_t, models::ServiceDto> catalogue(std::int64_t estimated) {
    models::ServiceDto s;
    s.id = 5;
    s.estimatedMinutes = estimated;
    return {{5, s}};
}

// Returns a reference into the caller's vector, so that vector must outlive it. A missing column
// throws and ends the test with an error instead of giving back a dangling or empty column.
const TurnColumn& columnOf(const std::vector<TurnColumn>& columns, std::int64_t staffId) {
    for (const TurnColumn& c : columns)
        if (c.staff.id == staffId)
            return c;
    throw std::runtime_error("no column");
}

std::vector<std::int64_t> idsOf(const std::vector<TurnColumn>& columns) {
    std::vector<std::int64_t> ids;
    for (const TurnColumn& c : columns)
        ids.push_back(c.staff.id);
    return ids;
}

TEST(TurnSheetBuilder, TicketLinesBecomeCellsByTheirOwnTimes) {
    TurnSheetInputs in;
    in.roster = {member(1, "Mia"), member(2, "Leo")};
    in.allStaff = in.roster;
    in.services = catalogue(60);
    TicketServiceDto running = line(10, {doneBy(1)});
    running.startedAt = at(10, 0);
    TicketServiceDto waiting = line(11, {doneBy(2)});
    // One line shared by two members gives a cell in both columns, each with share 0.5.
    TicketServiceDto shared = line(12, {doneBy(1, 0.5), doneBy(2, 0.5)});
    shared.startedAt = at(9, 0);
    shared.completedAt = at(9, 45);
    // This line has no times, but its ticket is completed: the cell is expected to be done, to
    // start at the ticket's 9:30 and to have no end.
    TicketServiceDto paidNoTimes = line(20, {doneBy(2)});
    in.tickets = {ticket(100, "in_service", {running, waiting, shared}), ticket(101, "completed", {paidNoTimes}),
                  ticket(102, "voided", {line(30, {doneBy(1)})}), ticket(103, "merged", {line(31, {doneBy(1)})})};
    const std::vector<TurnColumn> columns = buildStaffTurnSheet(in);
    ASSERT_EQ(columns.size(), 2u);

    const TurnColumn& mia = columnOf(columns, 1);
    ASSERT_EQ(mia.cells.size(), 2u) << "voided and merged tickets give nothing";
    EXPECT_EQ(mia.cells[0].lineId, 12);
    EXPECT_EQ(mia.cells[0].kind, TurnCellKind::done);
    EXPECT_EQ(mia.cells[0].share, 0.5);
    EXPECT_EQ(mia.cells[0].end, at(9, 45));
    EXPECT_FALSE(mia.cells[0].endEstimated);
    EXPECT_EQ(mia.cells[1].kind, TurnCellKind::inService);
    EXPECT_EQ(mia.cells[1].end, at(11, 0)) << "started plus the catalogue's 60 minutes";
    EXPECT_TRUE(mia.cells[1].endEstimated);
    EXPECT_EQ(mia.cells[1].customerLabel, QStringLiteral("Guest"));
    EXPECT_EQ(mia.cells[1].target(), TurnCellTarget::ticketDetail);

    const TurnColumn& leo = columnOf(columns, 2);
    ASSERT_EQ(leo.cells.size(), 3u);
    EXPECT_EQ(leo.cells[0].lineId, 12);
    const auto waitingCell = std::find_if(leo.cells.begin(), leo.cells.end(), [](const TurnCell& c) { return c.lineId == 11; });
    EXPECT_EQ(waitingCell->kind, TurnCellKind::waiting);
    EXPECT_EQ(waitingCell->start, at(9, 30)) << "a waiting line starts at the ticket's creation";
    EXPECT_FALSE(waitingCell->end);
    const auto paid = std::find_if(leo.cells.begin(), leo.cells.end(), [](const TurnCell& c) { return c.lineId == 20; });
    EXPECT_EQ(paid->kind, TurnCellKind::done);
    EXPECT_EQ(paid->start, at(9, 30));
    EXPECT_FALSE(paid->end);
}

TEST(TurnSheetBuilder, AddOnsRideOnlyOnTheirParentsOwnStaff) {
    TurnSheetInputs in;
    in.roster = {member(1, "Mia"), member(2, "Leo")};
    in.allStaff = in.roster;
    TicketServiceDto parent = line(10, {doneBy(1)});
    TicketServiceDto sameStaff = line(11, {doneBy(1)});
    sameStaff.addOnOfLineId = 10;
    TicketServiceDto otherStaff = line(12, {doneBy(2)});
    otherStaff.addOnOfLineId = 10;
    TicketServiceDto onAnAddOn = line(13, {doneBy(1)});
    onAnAddOn.addOnOfLineId = 11;
    in.tickets = {ticket(100, "waiting", {parent, sameStaff, otherStaff, onAnAddOn})};
    const std::vector<TurnColumn> columns = buildStaffTurnSheet(in);
    const TurnColumn& mia = columnOf(columns, 1);
    std::map<std::int64_t, std::optional<std::int64_t>> rides;
    for (const TurnCell& c : mia.cells)
        rides[c.lineId] = c.ridesOnLineId;
    EXPECT_EQ(rides.at(11), 10);
    EXPECT_FALSE(rides.at(13)) << "the parent is itself an add-on";
    EXPECT_FALSE(columnOf(columns, 2).cells.front().ridesOnLineId) << "another member's own service";
    // Blocks are {10, 11} and {13}. With a threshold of 0 each block counts as one full turn
    // whatever its minutes, which gives 2.0.
    EXPECT_EQ(staffLoadOf(mia.cells, 0), 2.0) << "three services, one riding";
}

TEST(TurnSheetBuilder, AppointmentsGroupsAndExtraStaff) {
    TurnSheetInputs in;
    in.roster = {member(1, "Mia"), member(2, "Leo"), member(3, "Ava"), member(4, "Zoe")};
    const staff::StaffDto gone = member(9, "Bea", false);
    const staff::StaffDto alsoGone = member(8, "Al", false);
    in.allStaff = {in.roster[0], in.roster[1], in.roster[2], in.roster[3], gone, alsoGone};
    in.onLeaveIds = {2, 3};
    in.notScheduledIds = {4, 1};
    // Booking 4 is cancelled and booking 5 has staff id 0. Neither adds a cell, and no column
    // appears for id 0.
    in.appointments = {booking(1, 9, at(11, 0), 45), booking(2, 3, at(12, 0), 30), booking(3, 8, at(13, 0), 30),
                       booking(4, 1, at(14, 0), 30, "cancelled"), booking(5, 0, at(14, 0), 30)};
    const std::vector<TurnColumn> columns = buildStaffTurnSheet(in);
    // Ava works despite her leave; the inactive members with bookings follow the roster by name;
    // then Leo on leave, then Mia and Zoe not scheduled.
    EXPECT_EQ(idsOf(columns), (std::vector<std::int64_t>{3, 8, 9, 2, 1, 4}));
    // Rank 0 is the working group, 1 is on leave and 2 is not scheduled. Having a cell puts Ava in
    // rank 0 despite her leave.
    EXPECT_EQ(turnColumnRank(columnOf(columns, 3)), 0);
    EXPECT_EQ(turnColumnRank(columnOf(columns, 2)), 1);
    EXPECT_EQ(turnColumnRank(columnOf(columns, 1)), 2) << "the cancelled booking gives no cell";
    const TurnCell& bea = columnOf(columns, 9).cells.at(0);
    EXPECT_EQ(bea.kind, TurnCellKind::appointment);
    EXPECT_EQ(bea.start, at(11, 0));
    EXPECT_EQ(bea.end, at(11, 45));
    EXPECT_EQ(bea.minutes, 45);
    EXPECT_EQ(bea.appointment->id, 1);
    EXPECT_EQ(bea.target(), TurnCellTarget::appointmentDetail);
    // The roster takes indexes 0 to 3. The added members continue by name, Al at 4 and Bea at 5,
    // although Bea comes first in allStaff.
    EXPECT_EQ(columnOf(columns, 9).rosterIndex, 5);
}

TEST(TurnSheetLoad, HalfTurnsPerServiceAndItsText) {
    std::vector<TurnCell> cells(2);
    cells[0].minutes = 30;
    cells[0].ticketId = 1;
    cells[0].lineId = 1;
    cells[1].minutes = 31;
    cells[1].ticketId = 1;
    cells[1].lineId = 2;
    // Against a 60-minute threshold, 30 minutes is exactly half and counts 0.5, while 31 minutes
    // already counts 1.0; together 1.5.
    EXPECT_EQ(staffLoadOf(cells, 60), 1.5);
    // A 45-minute service with a 15-minute add-on by the same member is one 60-minute block.
    cells[0].minutes = 45;
    cells[1].minutes = 15;
    cells[1].ridesOnLineId = 1;
    // Counted apart, the two would give 1.0 for 45 minutes and 0.5 for 15, so 1.5. Riding adds the
    // minutes up before the threshold is applied.
    EXPECT_EQ(staffLoadOf(cells, 60), 1.0);
    // A service of unknown length still counts half a turn; only a member without cells has a load
    // of 0.
    TurnCell empty;
    empty.minutes = 0;
    EXPECT_EQ(staffLoadOf({empty}, 60), 0.5);
    EXPECT_EQ(staffLoadOf({}, 60), 0.0);
    // 1.25 is exact in binary, so it is a true tie and shows that ties round up. A whole result
    // loses its decimal, and 0.04 reads "0" rather than "0.0".
    const std::pair<double, const char*> texts[] = {{1.5, "1.5"}, {2.0, "2"}, {1.25, "1.3"}, {0.04, "0"}, {0.0, "0"}};
    for (const auto& [load, text] : texts)
        EXPECT_EQ(formatStaffLoad(load), QString::fromLatin1(text)) << load;
    // The second date is the reference day: the year is printed only when it differs from that
    // day's year.
    EXPECT_EQ(turnSheetDateLabel(QDate(2026, 1, 9), QDate(2026, 6, 1)), QStringLiteral("Jan 9"));
    EXPECT_EQ(turnSheetDateLabel(QDate(2025, 12, 31), QDate(2026, 1, 2)), QStringLiteral("Dec 31, 2025"));
}

// Columns as the builder would give them: ids in roster order, some with cells of given minutes.
std::vector<TurnColumn> sheet(std::vector<std::int64_t> ids, std::map<std::int64_t, std::vector<std::int64_t>> work = {},
                              std::set<std::int64_t> leave = {}, std::set<std::int64_t> off = {}) {
    std::vector<TurnColumn> columns;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        TurnColumn c;
        c.staff = member(ids[i], "S");
        c.rosterIndex = static_cast<std::int64_t>(i);
        // The map is taken by value because operator[] inserts an empty list for an id without
        // work, which then simply yields no cells.
        for (const std::int64_t minutes : work[ids[i]]) {
            TurnCell cell;
            cell.minutes = minutes;
            cell.ticketId = ids[i];
            cell.lineId = static_cast<std::int64_t>(c.cells.size()) + 1;
            c.cells.push_back(cell);
        }
        c.onLeave = leave.contains(ids[i]);
        // Keeps the three groups apart as the ranks need: work cancels the off mark, and an id in
        // both sets counts as on leave.
        c.offToday = off.contains(ids[i]) && c.cells.empty() && !c.onLeave;
        columns.push_back(c);
    }
    return columns;
}

TEST(TurnOrder, SavedOrderLoadAndGroups) {
    const QDate today(2026, 3, 5);
    // 9 has no column and is dropped, the second 3 is ignored, and 8, which the saved order lacks,
    // is appended in roster order.
    EXPECT_EQ(manualBaseIds(sheet({5, 3, 8}), {9, 3, 3, 5}), (std::vector<std::int64_t>{3, 5, 8}));

    // Load mode: fewest first today, ties keep the saved order; another day shows the saved order.
    const TurnSheetSettings load{TurnSortMode::load, {7, 4, 2}, std::nullopt};
    // Staff 7 has two full turns, 2.0, while 4 and 2 have 0.5 each. The saved order 7, 4, 2 puts 4
    // before 2, hence 4, 2, 7.
    const auto columns = sheet({2, 4, 7}, {{7, {60, 60}}, {4, {30}}, {2, {30}}});
    EXPECT_EQ(idsOf(orderTurnColumns(columns, today, load, today, 60)), (std::vector<std::int64_t>{4, 2, 7}));
    EXPECT_EQ(idsOf(orderTurnColumns(columns, today.addDays(-1), load, today, 60)), (std::vector<std::int64_t>{7, 4, 2}));
    EXPECT_EQ(effectiveSortMode(load, today.addDays(1), today), TurnSortMode::manual);

    // Staff on leave stay after every working member, even first in the order.
    const auto withLeave = sheet({1, 2, 3}, {{2, {30}}}, {1}, {3});
    const TurnSheetSettings manual{TurnSortMode::manual, {1, 3, 2}, std::nullopt};
    // Groups outrank the saved order: 2 works, 1 is on leave and 3 is off, so the saved 1, 3, 2
    // decides nothing here.
    EXPECT_EQ(idsOf(orderTurnColumns(withLeave, today, manual, today, 0)), (std::vector<std::int64_t>{2, 1, 3}));

    // Rotate without a rotation orders by the saved order; with one, by its order.
    TurnSheetSettings rotate{TurnSortMode::rotate, {3, 1, 2}, std::nullopt};
    const auto working = sheet({1, 2, 3}, {{1, {30}}, {2, {30}}, {3, {30}}});
    EXPECT_EQ(idsOf(orderTurnColumns(working, today, rotate, today, 0)), (std::vector<std::int64_t>{3, 1, 2}));
    rotate.rotation = TurnRotation{today, {2, 3, 1}};
    EXPECT_EQ(idsOf(orderTurnColumns(working, today, rotate, today, 0)), (std::vector<std::int64_t>{2, 3, 1}));
}

TEST(TurnOrder, TheDailyRollMovesOneMember) {
    const QDate today(2026, 3, 5);
    // A rotation already dated today gives no result, so rolling again on the same day cannot move
    // a second member.
    EXPECT_FALSE(rollTurnRotation(TurnRotation{today, {4, 2, 7}}, sheet({4, 2, 7}), today));
    // Two days ago staff 4 was off and staff 2 worked: 2 goes to the end.
    const auto thatDay = sheet({4, 2, 7}, {{2, {30}}}, {}, {4});
    // Two days have passed but only one member moves. Staff 4 is passed over and keeps the front
    // place for the next day.
    const std::optional<TurnRotation> rolled = rollTurnRotation(TurnRotation{today.addDays(-2), {4, 2, 7}}, thatDay, today);
    ASSERT_TRUE(rolled);
    EXPECT_EQ(rolled->date, today);
    EXPECT_EQ(rolled->order, (std::vector<std::int64_t>{4, 7, 2}));
    // Members gone from the sheet keep their places; new ones are appended in roster order.
    const auto later = sheet({2, 7, 11}, {{2, {30}}});
    // Staff 11 is appended before the move: 4, 2, 7 becomes 4, 2, 7, 11, and then 2 goes to the
    // end, behind the newcomer.
    const std::optional<TurnRotation> kept = rollTurnRotation(TurnRotation{today.addDays(-1), {4, 2, 7}}, later, today);
    EXPECT_EQ(kept->order, (std::vector<std::int64_t>{4, 7, 11, 2}));
}

TEST(TurnOrder, DraggingWithinAGroup) {
    const TurnSheetSettings saved{TurnSortMode::manual, {1, 2, 3, 99}, std::nullopt};
    const auto columns = sheet({1, 2, 3, 4}, {{1, {30}}, {2, {30}}, {3, {30}}}, {}, {4});
    // Dragged backwards, 3 takes the place of 1. Staff 4 was not in the saved order and is added,
    // and 99, which has no column, is kept at the end rather than lost.
    EXPECT_EQ(reorderedTurnOrder(3, saved, columns, 1), (std::vector<std::int64_t>{3, 1, 2, 4, 99}));
    // Dragged forwards, 1 lands behind its target 3, so a drop onto the last working column can
    // reach the end of the group.
    EXPECT_EQ(reorderedTurnOrder(1, saved, columns, 3), (std::vector<std::int64_t>{2, 3, 1, 4, 99}));
    EXPECT_FALSE(reorderedTurnOrder(1, saved, columns, 4)) << "a working column onto an off-today one";
    // An unknown target gives no order at all, so the caller has nothing to save.
    EXPECT_FALSE(reorderedTurnOrder(1, saved, columns, 42));
}

} // namespace
} // namespace glimmerpad::dashboard

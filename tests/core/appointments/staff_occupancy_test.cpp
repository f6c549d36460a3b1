/*
 * Checks when stored appointments hold a staff member and how a staff change reshapes an
 * appointment, by calling StaffOccupancy directly on the fixture's database. The first test alters
 * one booking step by step, its end, its customer and its end again, and asks for conflicts after
 * each change, so the steps depend on their order. The second derives timelines from a booking of
 * two lines and compares the windows before and after a reassignment.
 */
#include "core/appointments/appointment_fixture.h"
#include "core/appointments/staff_occupancy.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using booking::StaffWindow;

std::int64_t minuteAt(int day, int hour, int minute = 0) {
    return apptSecs(day, hour, minute) / 60;
}

TEST(StaffOccupancy, StoredWindowsAreClippedAtTheStoredEndAndNameTheirCustomer) {
    ApptStore store;
    network::StaffOccupancy occupancy(*store.db);
    // Two hour-long colours by Anna, stored as ending after 90 minutes.
    const auto id = store.book(store.chloe, apptAt(13, 10), {store.line(store.colour, store.anna), store.line(store.colour, store.anna)});
    store.db->execute("UPDATE appointments SET end_at = ?, override_minutes = NULL WHERE id = ?", {apptSecs(13, 11, 30), id});
    // One after the other the colours would fill 10:00 to 12:00; the stored end cuts the second to
    // 11:00 to 11:30. A window that starts right at 11:30 merely touches it, while 11:29 overlaps
    // by a minute.
    EXPECT_EQ(occupancy.conflictsForWindows(false, store.anna, {{minuteAt(13, 11, 30), minuteAt(13, 12)}}).size(), 0u);
    const auto conflicts = occupancy.conflictsForWindows(false, store.anna, {{minuteAt(13, 11, 29), minuteAt(13, 12)}});
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0]["id"], id);
    // An appointment is excluded from its own check only when asked.
    EXPECT_TRUE(occupancy.conflictsForWindows(false, store.anna, {{minuteAt(13, 10), minuteAt(13, 11)}}, id).empty());
    // The conflict outlives its customer and falls back to a fixed name.
    store.db->execute("DELETE FROM customers WHERE id = ?", {store.chloe});
    EXPECT_EQ(occupancy.conflictsForWindows(false, store.anna, {{minuteAt(13, 10), minuteAt(13, 11)}})[0]["customerName"], "unknown");
    EXPECT_TRUE(occupancy.conflictsForWindows(false, store.anna, {}).empty());
    store.db->execute("UPDATE appointments SET end_at = NULL WHERE id = ?", {id});
    EXPECT_TRUE(occupancy.conflictsForWindows(false, store.anna, {{minuteAt(13, 10), minuteAt(13, 11)}}).empty())
        << "an appointment without an end holds nobody";
}

TEST(StaffOccupancy, ReassignmentKeepsACommittedLengthAndNamesTheStaffWhoseTimeChanged) {
    ApptStore store;
    network::StaffOccupancy occupancy(*store.db);
    const auto id = store.book(store.chloe, apptAt(13, 10), {store.line(store.cut, store.anna), store.line(store.cut, store.ben)});
    const auto lines = store.lineIds(id);
    // Stretched by hand to 90 minutes, without an override: reassigning keeps the 90.
    const db::DateTime start = db::DateTime::fromSecsSinceEpoch(apptSecs(13, 10));
    const db::DateTime end = db::DateTime::fromSecsSinceEpoch(apptSecs(13, 11, 30));
    const auto shapes = occupancy.reassignTimelines(id, end, std::nullopt, start, {{lines[1], store.cara}});
    EXPECT_EQ(shapes.current.totalMin, 90);
    EXPECT_EQ(shapes.reshaped.totalMin, 90);
    // Anna's window is the same in both timelines, so she is left out; Ben loses the second line
    // and Cara gains it.
    EXPECT_EQ(network::StaffOccupancy::staffWithChangedWindows(shapes.current, shapes.reshaped, false),
              (std::vector<std::int64_t>{store.ben, store.cara}));
    // Timing given for one line only leaves the other untimed: the order is computed again.
    std::map<std::int64_t, booking::LineTiming> timing{{lines[0], {30, std::nullopt}}};
    EXPECT_FALSE(occupancy.timelineOf(id, {}, &timing).isExplicit);
    const auto windows = network::StaffOccupancy::lineWindows(start, occupancy.timelineOfStored(id, end, std::nullopt, start));
    // The last line ends at the committed 11:30 that was passed in.
    EXPECT_EQ(windows.at(lines[1]).end.storedSeconds(), apptSecs(13, 11, 30));
    EXPECT_FALSE(occupancy.isParty(id));
    EXPECT_FALSE(occupancy.hasExplicitTiming(id));
}

} // namespace
} // namespace glimmerpad::test

// Where the calendar draws each appointment of a column: pixels, lanes, overflow and conflicts.

#include "features/appointment/data/calendar_layout.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::appointment;
using models::Json;

namespace {

// One appointment at hh:mm on 2026-03-05 with the given lines.
ApptItemPtr bookedAt(int id, const char* hhmm, const std::string& lines, const char* status = "scheduled") {
    // `lines` is one or more line objects already joined by commas; it is put into the array as it
    // stands.
    return ApptItem::fromDto(AppointmentDto::fromJson(test::jsonView(
        R"({"id":)" + std::to_string(id) + R"(,"scheduledAt":"2026-03-05T)" + hhmm + R"(:00","status":")" + status +
        R"(","services":[)" + lines + "]}")));
}

std::string layoutLine(int id, int staffId, int minutes, const std::string& more = "") {
    return R"({"id":)" + std::to_string(id) + R"(,"serviceId":)" + std::to_string(id) + R"(,"staffId":)" +
           std::to_string(staffId) + R"(,"durationMin":)" + std::to_string(minutes) + R"(,"sortOrder":)" + std::to_string(id) +
           R"(,"serviceName":"Service )" + std::to_string(id) + "\"" + more + "}";
}

// The line id is ten times the appointment id, which keeps the lines of different appointments
// apart. Unless told otherwise the staff member is 5, so two overlapping calls with the defaults
// compete for the same person.
ApptItemPtr simple(int id, const char* hhmm, int minutes, int staffId = 5, const char* status = "scheduled") {
    return bookedAt(id, hhmm, layoutLine(id * 10, staffId, minutes), status);
}

TEST(CalendarLayout, AnEmptyColumnHasNothing) {
    const auto layout = layoutDayColumn({}, 540);
    EXPECT_TRUE(layout.blocks.empty());
    EXPECT_TRUE(layout.overflowMarkers.empty());
    EXPECT_TRUE(layout.hiddenItems.empty());
    EXPECT_TRUE(layout.hiddenGuestIndexes.empty());
}

TEST(CalendarLayout, PixelsAndLanesOfOverlappingBlocks) {
    // The column starts at minute 540, which is 09:00, and 60 minutes are 84 px, so a minute is
    // 1.4 px. 10:00 is 60 minutes down, at 84; 10:30 is 90 minutes down, at 126.
    const auto overlapping = layoutDayColumn({simple(1, "10:00", 60), simple(2, "10:30", 60)}, 540);
    ASSERT_EQ(overlapping.blocks.size(), 2u);
    EXPECT_DOUBLE_EQ(overlapping.blocks[0].top, 84);
    EXPECT_NEAR(overlapping.blocks[1].top, 126, 1e-9);
    EXPECT_DOUBLE_EQ(overlapping.blocks[0].height, 84);
    EXPECT_DOUBLE_EQ(overlapping.blocks[0].leftFraction, 0);
    // The first block keeps the full width although the second one takes the right half: later
    // lanes are drawn over earlier ones, not beside them.
    EXPECT_DOUBLE_EQ(overlapping.blocks[0].widthFraction, 1);
    EXPECT_DOUBLE_EQ(overlapping.blocks[1].leftFraction, 0.5);
    EXPECT_DOUBLE_EQ(overlapping.blocks[1].widthFraction, 0.5);

    // The first ends at 10:30, the very minute the second starts, and that is no overlap.
    const auto following = layoutDayColumn({simple(1, "10:00", 30), simple(2, "10:30", 30)}, 540);
    EXPECT_DOUBLE_EQ(following.blocks[1].leftFraction, 0) << "the second reuses the first lane";
    EXPECT_DOUBLE_EQ(following.blocks[1].widthFraction, 1);

    // Lanes go by what is drawn, not by the clock. 15 minutes would be 21 px but are raised to 34,
    // so the first block runs from 84 to 118 while the second starts at 105, and it needs a lane
    // of its own.
    const auto shortOnes = layoutDayColumn({simple(1, "10:00", 15), simple(2, "10:15", 15)}, 540);
    EXPECT_DOUBLE_EQ(shortOnes.blocks[0].height, 34) << "a 15-minute block is 34 px, not 21";
    EXPECT_DOUBLE_EQ(shortOnes.blocks[1].leftFraction, 0.5) << "it reaches over the next one on screen";

    // 08:30 is 30 minutes before the column starts, and 30 x 1.4 is 42. The position is left
    // negative and not cut to 0.
    EXPECT_DOUBLE_EQ(layoutDayColumn({simple(1, "08:30", 60)}, 540).blocks[0].top, -42) << "before the first minute";
}

TEST(CalendarLayout, TheWordsOfABlockKeepLeftOfTheBlockDrawnOverIt) {
    struct Case {
        const char* name;
        std::vector<ApptItemPtr> items;
        std::vector<double> room;
    };
    const std::vector<Case> cases = {
        {"two overlapping", {simple(1, "10:00", 60), simple(2, "10:30", 60)}, {0.5, 0.5}},
        {"back to back", {simple(1, "10:00", 30), simple(2, "10:30", 30)}, {1, 1}},
        // The second starts an hour and a half down the first, far below its words.
        {"long under a late one", {simple(1, "10:00", 120), simple(2, "11:30", 30)}, {1, 0.5}},
        {"three at once", {simple(1, "10:00", 60), simple(2, "10:00", 60), simple(3, "10:00", 60)}, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
        {"alone", {simple(1, "10:00", 45)}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = layoutDayColumn(c.items, 540);
        // The 72 is a height in pixels from the top of a block. A block 30 minutes later starts 42
        // px down, inside it, and halves the room; one 90 minutes later starts 126 px down and
        // takes nothing away.
        const std::vector<double> room = blockWordRoom(layout, 72);
        ASSERT_EQ(room.size(), c.room.size());
        for (std::size_t i = 0; i < room.size(); ++i) {
            EXPECT_NEAR(room[i], c.room[i], 1e-9) << "block " << i;
            // The room is a share of the column, like the width, and may not go past the block's
            // own right edge.
            EXPECT_LE(layout.blocks[i].leftFraction + room[i], layout.blocks[i].leftFraction + layout.blocks[i].widthFraction + 1e-9);
        }
    }
}

TEST(CalendarLayout, FiveAtOnceShowThreeLanesAndAMarkerOfTwo) {
    std::vector<ApptItemPtr> items;
    for (int i = 1; i <= 5; ++i)
        items.push_back(simple(i, "10:00", 60, i));
    const auto layout = layoutDayColumn(items, 540);
    ASSERT_EQ(layout.blocks.size(), 3u);
    const double third = 1.0 / 3.0;
    // Each lane starts a third further right and reaches to the right edge, so the widths are 1,
    // 2/3 and 1/3.
    const double lefts[] = {0, third, 2 * third};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layout.blocks[i].item->appointmentId, i + 1) << "the earlier item takes the lower lane";
        EXPECT_NEAR(layout.blocks[i].leftFraction, lefts[i], 1e-9);
        EXPECT_NEAR(layout.blocks[i].widthFraction, 1 - lefts[i], 1e-9);
    }
    // The marker sits at 84 px, the height of 10:00, and counts the two blocks that found no lane.
    EXPECT_EQ(layout.overflowMarkers, (std::vector<OverflowMarker>{{84, 2}}));
    ASSERT_EQ(layout.hiddenItems.size(), 2u);
    EXPECT_EQ(layout.hiddenItems[0]->appointmentId, 4);
    EXPECT_EQ(layout.hiddenItems[1]->appointmentId, 5);
    EXPECT_TRUE(layout.hiddenGuestIndexes.empty()) << "whole appointments name no guests";

    // In a staff column the hidden blocks name the guests they stand for.
    std::vector<ApptItemPtr> guests;
    for (int i = 1; i <= 5; ++i)
        guests.push_back(bookedAt(i, "10:00", layoutLine(i * 10, 5, 30, R"(,"guestIndex":2)")));
    // The third argument makes it the column of staff member 5. The map goes from the appointment
    // id to the guests of its hidden blocks: appointments 4 and 5, each with guest 2.
    const auto column = layoutDayColumn(guests, 540, 5);
    EXPECT_EQ(column.blocks.size(), 3u);
    EXPECT_EQ(column.hiddenGuestIndexes, (std::map<std::int64_t, std::vector<std::int64_t>>{{4, {2}}, {5, {2}}}));
}

TEST(CalendarLayout, AStaffColumnShowsEachBusyWindowAndSplitsItPerGuest) {
    // Staff 5 does the first and last half hour; staff 6 works in between.
    const auto gap = bookedAt(1, "10:00", layoutLine(1, 5, 30, R"(,"startOffsetMin":0)") + "," +
                                              layoutLine(2, 6, 30, R"(,"startOffsetMin":30)") + "," +
                                              layoutLine(3, 5, 30, R"(,"startOffsetMin":60)"));
    // Staff 5 is busy from minute 0 to 30 and from 60 to 90 of the visit. The gap is not covered,
    // so there are two blocks, each with its offset from the start of the visit and only its own
    // services.
    const auto blocks = layoutStaffColumn({gap}, 5, 540);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].offsetMin, 0);
    EXPECT_EQ(blocks[1].offsetMin, 60);
    EXPECT_EQ(blocks[0].minutes, 30);
    EXPECT_EQ(blocks[1].serviceNames, QStringList{"Service 3"});
    EXPECT_EQ(blocks[1].forStaffId, 5);
    EXPECT_TRUE(layoutStaffColumn({gap}, 8, 540).empty()) << "no block where the staff member has no line";

    // One party: staff 5 serves the booker, then guest 1, in one window.
    const auto party = bookedAt(2, "10:00", layoutLine(1, 5, 30, R"(,"startOffsetMin":0,"guestIndex":0)") + "," +
                                                layoutLine(2, 5, 30, R"(,"startOffsetMin":30,"guestIndex":1)"));
    // The two lines touch at minute 30 and would make one busy window of an hour; the change of
    // guest is what cuts it in two.
    const auto split = layoutDayColumn({party}, 540, 5);
    ASSERT_EQ(split.blocks.size(), 2u);
    EXPECT_EQ(split.blocks[0].guestIndexes, std::vector<std::int64_t>{0});
    EXPECT_EQ(split.blocks[1].guestIndexes, std::vector<std::int64_t>{1});
    EXPECT_EQ(split.blocks[1].offsetMin, 30);
    EXPECT_DOUBLE_EQ(split.blocks[1].leftFraction, 0) << "blocks that follow each other share a lane";
    EXPECT_FALSE(split.blocks[0].hasConflict) << "one appointment never conflicts with itself";

    // The extra times are a JSON text inside the JSON, hence the escaped quotes. 40 minutes of
    // service and 20 of processing make a block of 60, of which 20/60 is processing.
    const auto tail = bookedAt(3, "10:00", layoutLine(1, 5, 40, R"(,"extraTimesJson":"[{\"kind\":\"processing\",\"durationMinutes\":20}]")"));
    EXPECT_NEAR(layoutStaffColumn({tail}, 5, 540).at(0).processingFraction, 20.0 / 60.0, 1e-9);
    EXPECT_NEAR(layoutDayColumn({tail}, 540).blocks.at(0).processingFraction, 20.0 / 60.0, 1e-9) << "whole, too";
}

TEST(CalendarLayout, ConflictsAreBetweenLiveAppointmentsOnly) {
    const auto first = simple(1, "10:00", 60);
    const auto second = simple(2, "10:30", 30);
    // The same pair is laid out as whole appointments and as the column of staff 5, and both have
    // to find the conflict. The visits share 10:30 to 11:00.
    for (const auto& column : {layoutDayColumn({first, second}, 540), layoutDayColumn({first, second}, 540, 5)}) {
        ASSERT_EQ(column.blocks.size(), 2u);
        EXPECT_TRUE(column.blocks[0].hasConflict);
        EXPECT_TRUE(column.blocks[1].hasConflict);
    }
    for (const char* status : {"cancelled", "no_show"}) {
        SCOPED_TRACE(status);
        const auto gone = simple(2, "10:30", 30, 5, status);
        const auto column = layoutDayColumn({first, gone}, 540, 5);
        // A cancelled or missed visit is still drawn; it just takes no part in conflicts, on
        // either side.
        ASSERT_EQ(column.blocks.size(), 2u);
        EXPECT_FALSE(column.blocks[0].hasConflict);
        EXPECT_FALSE(column.blocks[1].hasConflict) << "never in conflict itself";
    }
    // The times overlap just as above, so the different staff member is what removes the conflict.
    EXPECT_FALSE(layoutDayColumn({simple(1, "10:00", 60, 5), simple(2, "10:30", 30, 6)}, 540).blocks[0].hasConflict)
        << "two staff members";

    // The first one's last 20 minutes are processing: the staff member is free for the next.
    const auto processing = bookedAt(3, "10:00", layoutLine(1, 5, 40, R"(,"extraTimesJson":"[{\"kind\":\"processing\",\"durationMinutes\":20}]")"));
    // The work runs from 10:00 to 10:40 and the processing to 11:00. The next visit starts at
    // 10:40: it overlaps the first block for 20 minutes, but not the time the staff member is
    // busy.
    EXPECT_FALSE(layoutDayColumn({processing, simple(4, "10:40", 30)}, 540).blocks[0].hasConflict);
}

} // namespace

/*
 * Checks how the lines of an order are laid out in minutes from its start, and how the result is
 * judged for staff clashes and length limits. Lines go through ServiceTimeline::compute or
 * computeCommitted, and the segments that come out feed the staff windows and the explicit timing
 * checks. A line with a start offset is pinned, and one without takes its place from the lines
 * before it. Intervals exclude their end minute, so touching ones do not clash.
 */
#include "core/booking/explicit_timing.h"
#include "core/booking/service_timeline.h"

#include <gtest/gtest.h>

#include <tuple>

namespace glimmerpad::booking {
namespace {

// A line of service `service` by `staff`, `total` minutes of which `strict` keep the staff busy.
TimelineLine tl(std::int64_t id, std::int64_t service, std::int64_t staff, std::int64_t total, std::int64_t strict = -1,
                std::optional<std::int64_t> offset = std::nullopt, std::int64_t guest = 0) {
    TimelineLine l;
    l.lineId = id;
    l.serviceId = service;
    l.staffId = staff;
    l.totalMin = total;
    // A negative strict means the staff member is busy for the whole line. A given value leaves a
    // tail: 45 minutes with strict 25 keeps them busy for 25 and free for 20.
    l.strictMin = strict < 0 ? total : strict;
    l.sortOrder = id;
    // An offset of 0 pins the line to the start of the order, which is different from having no
    // offset.
    l.startOffsetMin = offset;
    l.guestIndex = guest;
    return l;
}

using Seg = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>; // line, start, end, strict end

// Flattens each segment to a tuple so that a whole layout is compared at once, in the order the
// timeline holds it.
std::vector<Seg> segs(const ServiceTimeline& t) {
    std::vector<Seg> out;
    for (const auto& s : t.segments)
        out.emplace_back(s.line.lineId, s.startMin, s.endMin, s.strictEndMin);
    return out;
}

TEST(ServiceTimeline, LaysOutTheWaysOfTimingAnOrder) {
    struct Case {
        const char* name;
        std::vector<TimelineLine> lines;
        std::optional<std::int64_t> override;
        std::vector<Seg> segments;
        // The latest end, not a sum: guest 0 ends at 50 and guest 1 at 30, so the party takes 50.
        // Gaps between pinned lines count, as in 20 + 10 + 60 = 90.
        std::int64_t total;
        // True only for the order whose lines are all pinned. One fully pinned guest in a party
        // keeps their own offsets but does not make the order explicit.
        bool isExplicit;
    };
    const Case cases[] = {
        {"no lines", {}, 90, {}, 0, false},
        {"one service by two staff runs side by side", {tl(1, 7, 4, 30), tl(2, 7, 5, 45)}, {}, {{1, 0, 30, 30}, {2, 0, 45, 45}}, 45, false},
        {"the same service twice by one staff member follows", {tl(1, 7, 4, 30), tl(2, 7, 4, 30)}, {}, {{1, 0, 30, 30}, {2, 30, 60, 60}}, 60, false},
        {"only the last run can be joined",
         {tl(1, 1, 5, 20), tl(2, 2, 6, 20), tl(3, 1, 7, 20)},
         {},
         {{1, 0, 20, 20}, {2, 20, 40, 40}, {3, 40, 60, 60}},
         60,
         false},
        {"a longer override stretches the last run and its busy part",
         {tl(1, 1, 4, 30), tl(2, 2, 4, 30, 20)},
         90,
         {{1, 0, 30, 30}, {2, 30, 90, 80}},
         90,
         false},
        {"a shorter override cuts the order", {tl(1, 1, 4, 30), tl(2, 2, 4, 30)}, 40, {{1, 0, 30, 30}, {2, 30, 40, 40}}, 40, false},
        {"an override below 1 is ignored", {tl(1, 1, 4, 30)}, 0, {{1, 0, 30, 30}}, 30, false},
        {"pinned lines keep their gap", {tl(1, 1, 4, 20, -1, 0), tl(2, 2, 4, 60, -1, 30)}, 200, {{1, 0, 20, 20}, {2, 30, 90, 90}}, 90, true},
        {"pins of one guest mixed with unpinned lines are ignored",
         {tl(1, 1, 4, 20, -1, 50), tl(2, 2, 4, 20)},
         {},
         {{1, 0, 20, 20}, {2, 20, 40, 40}},
         40,
         false},
        {"every guest of a party starts at 0; a guest with all lines pinned is timed explicitly",
         {tl(1, 1, 4, 30, -1, std::nullopt, 0), tl(2, 2, 5, 20, -1, 10, 1), tl(3, 3, 6, 20, -1, std::nullopt, 0)},
         120,
         {{1, 0, 30, 30}, {3, 30, 50, 50}, {2, 10, 30, 30}},
         50,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ServiceTimeline t = ServiceTimeline::compute(c.lines, c.override);
        EXPECT_EQ(segs(t), c.segments);
        EXPECT_EQ(t.totalMin, c.total);
        EXPECT_EQ(t.isExplicit, c.isExplicit);
    }
}

TEST(ServiceTimeline, CommittedTimelineKeepsTheStoredLength) {
    struct Case {
        const char* name;
        std::vector<TimelineLine> lines;
        std::optional<std::int64_t> stored;
        std::vector<Seg> segments;
        std::int64_t total;
    };
    const std::vector<TimelineLine> pinned{tl(1, 1, 4, 20, -1, 0), tl(2, 2, 4, 60, -1, 30)};
    const std::vector<TimelineLine> inTurn{tl(1, 1, 4, 30), tl(2, 2, 5, 30)};
    // Computed length 30, plain sum 60. A stored 60 equals the plain sum and is not taken as an
    // override, so both lines stay at 30. A stored 45 matches neither figure and stretches both
    // lines to 45.
    const std::vector<TimelineLine> sideBySide{tl(1, 1, 4, 30), tl(2, 1, 5, 30)};
    const Case cases[] = {
        {"a pinned order is clipped to a shorter stored length", pinned, 50, {{1, 0, 20, 20}, {2, 30, 50, 50}}, 50},
        {"a pinned order is not stretched", pinned, 120, {{1, 0, 20, 20}, {2, 30, 90, 90}}, 90},
        {"a stored length that is neither computed nor sequential acts as override", inTurn, 75, {{1, 0, 30, 30}, {2, 30, 75, 75}}, 75},
        {"the computed length stays", inTurn, 60, {{1, 0, 30, 30}, {2, 30, 60, 60}}, 60},
        {"the plain sequential sum stays", sideBySide, 60, {{1, 0, 30, 30}, {2, 0, 30, 30}}, 30},
        {"another stored length stretches the side-by-side run", sideBySide, 45, {{1, 0, 45, 45}, {2, 0, 45, 45}}, 45},
        {"no stored length", inTurn, std::nullopt, {{1, 0, 30, 30}, {2, 30, 60, 60}}, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ServiceTimeline t = ServiceTimeline::computeCommitted(c.lines, c.stored);
        EXPECT_EQ(segs(t), c.segments);
        EXPECT_EQ(t.totalMin, c.total);
    }
    // A stored length alone creates no segment, as there is no line to stretch.
    EXPECT_TRUE(ServiceTimeline::computeCommitted({}, 30).segments.empty());
}

TEST(ServiceTimeline, StaffWindowsMergeTouchingWindowsAndLeaveProcessingFreeWhenStrict) {
    // The lines run 0-30, 30-60 and 60-105, the last with a strict end of 85. Touching segments
    // merge into one window, and the strict form leaves the staff member free from 85 to 105.
    const ServiceTimeline t = ServiceTimeline::compute({tl(1, 1, 4, 30), tl(2, 2, 4, 30), tl(3, 3, 4, 45, 25)});
    EXPECT_EQ(t.windowsFor(4, false), (std::vector<StaffWindow>{{0, 105}}));
    EXPECT_EQ(t.windowsFor(4, true), (std::vector<StaffWindow>{{0, 85}}));
    EXPECT_TRUE(t.windowsFor(9, false).empty());
    EXPECT_FALSE(t.isParty());
    // Two different guest indexes make a party. They need not be consecutive, as here with 0 and
    // 2.
    EXPECT_TRUE(ServiceTimeline::compute({tl(1, 1, 4, 30, -1, std::nullopt, 0), tl(2, 1, 5, 30, -1, std::nullopt, 2)}).isParty());
}

TEST(StaffWindows, TouchingWindowsDoNotOverlap) {
    EXPECT_FALSE(StaffWindow::anyOverlap({{600, 660}}, {{660, 720}}));
    EXPECT_TRUE(StaffWindow::anyOverlap({{600, 661}}, {{660, 720}}));
    EXPECT_FALSE(StaffWindow::anyOverlap({}, {{0, 10}}));
    EXPECT_TRUE(StaffWindow::sameWindows({{0, 10}}, {{0, 10}}));
    // The whole lists are compared, so one extra window makes them differ even when the rest
    // match.
    EXPECT_FALSE(StaffWindow::sameWindows({{0, 10}}, {{0, 10}, {20, 30}}));
}

TEST(ExplicitTiming, JudgesRequestedTimingAndWholeOrders) {
    struct Case {
        std::int64_t start;
        std::optional<std::int64_t> length;
        std::optional<TimingProblem> problem;
    };
    // Allowed are starts from 0 to 1440 and lengths from 5 to 480. The last case breaks both
    // limits and reports the start, so the start is checked first. Without a length only the start
    // is judged.
    const Case cases[] = {{-1, std::nullopt, TimingProblem::negativeStart}, {1441, std::nullopt, TimingProblem::orderTooLong},
                          {1440, std::nullopt, std::nullopt},               {0, 4, TimingProblem::baseOutOfRange},
                          {0, 481, TimingProblem::baseOutOfRange},          {0, 5, std::nullopt},
                          {0, 480, std::nullopt},                           {1441, 4, TimingProblem::orderTooLong}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(checkLineTiming(c.start, c.length), c.problem);
    }
    EXPECT_STREQ(timingProblemCode(TimingProblem::baseOutOfRange), "invalid_timing");

    const auto order = [](std::vector<TimelineLine> lines) { return ServiceTimeline::compute(lines); };
    // Exactly 1440 minutes passes. The limit of 480 for a requested length is not applied here,
    // since this check looks at the order as a whole.
    EXPECT_EQ(checkExplicitTimeline(order({tl(1, 1, 4, 1440, -1, 0)})), std::nullopt);
    // Too long is reported before any overlap.
    EXPECT_EQ(checkExplicitTimeline(order({tl(1, 1, 4, 1441, -1, 0), tl(2, 1, 4, 10, -1, 0)})), TimingProblem::orderTooLong);
    EXPECT_EQ(overlappingStaffId(order({tl(1, 1, 4, 30, -1, 0), tl(2, 2, 4, 30, -1, 20)})), 4);
    EXPECT_EQ(overlappingStaffId(order({tl(1, 1, 4, 30, -1, 0), tl(2, 2, 4, 20, -1, 30)})), std::nullopt);
    // A processing tail blocks too; nobody assigned is never reported.
    EXPECT_EQ(overlappingStaffId(order({tl(1, 1, 4, 30, 10, 0), tl(2, 2, 4, 20, -1, 20)})), 4);
    EXPECT_EQ(overlappingStaffId(order({tl(1, 1, 0, 30, -1, 0), tl(2, 2, 0, 20, -1, 10)})), std::nullopt);
}

TEST(ExplicitTiming, OffsetsThatScreensOfferAsStartingPoints) {
    // Each pair is a length and a staff id. All lines start at 0 except the second one of staff 4,
    // which waits for the first and starts at 30. The two lines with id 0 do not wait for each
    // other.
    EXPECT_EQ(togetherOffsets({{30, 4}, {20, 0}, {15, 4}, {10, 0}}), (std::vector<std::int64_t>{0, 0, 30, 0}));
    EXPECT_EQ(inTurnOffsets({tl(1, 7, 4, 30), tl(2, 7, 5, 40)}), (std::vector<std::int64_t>{0, 0}));
    // The pin at 90 and guest 2 are disregarded: the lines are laid out as if unpinned and for one
    // guest, giving 0 and then 30.
    EXPECT_EQ(inTurnOffsets({tl(1, 7, 4, 30, -1, 90, 2), tl(2, 8, 5, 40)}), (std::vector<std::int64_t>{0, 30}));
}

} // namespace
} // namespace glimmerpad::booking

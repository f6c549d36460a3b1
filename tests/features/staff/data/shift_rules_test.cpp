// A working day as segments and breaks, the weekly matrix's changes to a member's rows, and which
// rows apply on a date.

#include "features/staff/data/schedule_matrix_logic.h"
#include "features/staff/data/shift_segments.h"
#include "features/staff/data/staff_availability.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using staff::BreakWindow;
using staff::WeeklyShift;

namespace {

WeeklyShift shiftRow(int weekday, int start, int end, std::optional<QString> date = {}, std::optional<std::int64_t> id = {}) {
    WeeklyShift s;
    s.id = id;
    s.weekday = weekday;
    s.startMinute = start;
    s.endMinute = end;
    s.effectiveDate = std::move(date);
    return s;
}

std::string shiftSpans(const std::vector<WeeklyShift>& rows) {
    std::string out;
    for (const auto& r : rows)
        out += (out.empty() ? "" : " ") + std::to_string(r.weekday) + ":" + std::to_string(r.startMinute) + "-" +
               std::to_string(r.endMinute) + (r.effectiveDate ? "@" + r.effectiveDate->toStdString() : "") +
               (r.id ? "#" + std::to_string(*r.id) : "");
    return out;
}

TEST(ShiftSegments, TurnsADayWithBreaksIntoSegmentsOrSaysWhyNot) {
    struct Case {
        const char* name;
        int start, end;
        std::vector<BreakWindow> breaks;
        const char* segments; // empty when it fails
        const char* error;
    };
    const Case cases[] = {
        {"no breaks", 540, 1080, {}, "3:540-1080", ""},
        {"one break", 540, 1080, {{720, 780}}, "3:540-720 3:780-1080", ""},
        {"breaks out of order", 540, 1080, {{780, 800}, {600, 630}}, "3:540-600 3:630-780 3:800-1080", ""},
        {"empty shift", 540, 540, {}, "", "endBeforeStart"},
        {"shift backwards", 600, 540, {}, "", "endBeforeStart"},
        {"empty break", 540, 1080, {{720, 720}}, "", "endBeforeStart"},
        {"break before the shift", 540, 1080, {{500, 560}}, "", "breakOutsideShift"},
        {"break after the shift", 540, 1080, {{1000, 1100}}, "", "breakOutsideShift"},
        {"overlapping breaks", 540, 1080, {{700, 760}, {740, 800}}, "", "breakOverlap"},
        {"touching breaks", 540, 1080, {{700, 760}, {760, 800}}, "", "zeroLengthSegment"},
        {"break at the start", 540, 1080, {{540, 600}}, "", "zeroLengthSegment"},
        {"break at the end", 540, 1080, {{1000, 1080}}, "", "zeroLengthSegment"},
        {"bad break beats overlap", 540, 1080, {{700, 760}, {750, 740}}, "", "endBeforeStart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const auto segments = staff::computeSegments(3, c.start, c.end, c.breaks);
            EXPECT_EQ(shiftSpans(segments), c.segments);
            EXPECT_STREQ(c.error, "");
            // What the editor shows again from the stored rows.
            std::vector<BreakWindow> sorted = c.breaks;
            std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.startMinute < b.startMinute; });
            EXPECT_EQ(staff::breaksFromSegments(segments), sorted);
        } catch (const staff::ShiftSegmentsError& e) {
            EXPECT_EQ(e.code(), c.error);
            EXPECT_EQ(std::string(e.what()), "ShiftSegmentsError(" + std::string(c.error) + ")");
        }
    }
    EXPECT_TRUE(staff::breaksFromSegments({shiftRow(1, 540, 720)}).empty());
    EXPECT_TRUE(staff::breaksFromSegments({shiftRow(1, 720, 1080), shiftRow(1, 540, 720)}).empty()) << "touching segments";
}

TEST(ScheduleMatrix, ChangesTheWeekAndLeavesDatedRowsAlone) {
    // Monday 2025-03-03 has a dated row; Tuesday a weekly day with a lunch break.
    const std::vector<WeeklyShift> rows = {shiftRow(1, 540, 1080, {}, 1), shiftRow(1, 600, 700, QString("2025-03-03"), 2),
                                           shiftRow(2, 780, 1080, {}, 3), shiftRow(2, 540, 720, {}, 4)};

    EXPECT_EQ(staff::dayCellFor(rows, 2), (staff::DayCell{true, 540, 1080, 1}));
    EXPECT_EQ(staff::dayCellFor({shiftRow(5, 600, 700, QString("2025-03-07"))}, 5), staff::DayCell{}) << "dated rows only: off";
    EXPECT_EQ(staff::dayCellFor(rows, 4), staff::DayCell{});

    EXPECT_EQ(shiftSpans(staff::applyShiftToWeekdays(rows, {{600, 720}, {780, 960}}, {1, 3})),
              "1:600-700@2025-03-03#2 2:780-1080#3 2:540-720#4 1:600-720 1:780-960 3:600-720 3:780-960");
    EXPECT_EQ(shiftSpans(staff::applyShiftToWeekdays(rows, {{600, 720}}, {3, 1})),
              "1:600-700@2025-03-03#2 2:780-1080#3 2:540-720#4 3:600-720 1:600-720")
        << "weekdays in the order they were chosen";
    EXPECT_EQ(shiftSpans(staff::applyShiftToWeekdays(rows, {}, {2})), "1:540-1080#1 1:600-700@2025-03-03#2") << "a day off";

    EXPECT_EQ(shiftSpans(staff::clearWeek(rows)), "1:600-700@2025-03-03#2");
    EXPECT_TRUE(staff::clearWeek({shiftRow(1, 540, 600), shiftRow(2, 540, 600)}).empty());

    const std::vector<WeeklyShift> target = {shiftRow(4, 600, 700, QString("2025-03-06"), 8), shiftRow(5, 540, 600, {}, 9)};
    EXPECT_EQ(shiftSpans(staff::copyWeekTo(rows, target)),
              "4:600-700@2025-03-06#8 1:540-1080 2:780-1080 2:540-720") << "copies carry no id; the source's dated row stays home";

    EXPECT_EQ(staff::weeklyMinutes(rows), 540 + 300 + 180) << "the dated row and the break do not count";
    EXPECT_TRUE(staff::isRecurring(rows[0]));
    EXPECT_FALSE(staff::isRecurring(rows[1]));
}

TEST(ShiftsForDate, ADatedRowReplacesTheWeekOnItsDateOnly) {
    const std::vector<WeeklyShift> rows = {shiftRow(3, 540, 720), shiftRow(3, 780, 1080), shiftRow(1, 600, 900, QString("2025-03-05")),
                                           shiftRow(4, 540, 600)};
    const QDateTime wednesday(QDate(2025, 3, 5), QTime(12, 0));
    EXPECT_EQ(shiftSpans(staff::shiftsForDate(wednesday, rows)), "1:600-900@2025-03-05") << "its own weekday plays no part";
    EXPECT_EQ(shiftSpans(staff::shiftsForDate(wednesday.addDays(7), rows)), "3:540-720 3:780-1080");
    EXPECT_TRUE(staff::shiftsForDate(wednesday.addDays(2), rows).empty());
    EXPECT_EQ(staff::dateKey(QDate(2025, 3, 5)), "2025-03-05");
    EXPECT_EQ(staff::dateKey(QDate(987, 1, 1)), "0987-01-01");
}

} // namespace

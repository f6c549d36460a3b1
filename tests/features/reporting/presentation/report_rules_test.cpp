// The reports screen's rules that hold without a screen: how a key figure moved, the compact money
// of the tiles, the range presets with their steps and labels, and the section navigation over a
// clock and the list's item edges.

#include "features/reporting/presentation/report_figures.h"
#include "features/reporting/presentation/report_range.h"
#include "features/reporting/presentation/section_navigator.h"
#include "manual_timers.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::reporting;
using namespace std::chrono_literals;

// The text is written from the computed result, not from the table's ratio, so a case covers the
// whole path from two figures to the tile. The ratio is the change divided by the previous figure
// with its sign kept; that sign picks up or down, and the size is what the result stores.
TEST(ReportFigures, ClassifiesTheChangeAgainstTheComparisonPeriod) {
    struct Case {
        double current, previous;
        DeltaKind kind;
        double ratio;
        const char* text;
    };
    // 110 against 100 gives 10 / 100 = 0.1, so up. -50 against -100 gives 50 / -100 = -0.5, so
    // down, although the figure rose. A previous figure of zero leaves no quotient and reports
    // unavailable with a ratio of 0. Unavailable and flat share the dash, so the kind is what
    // tells them apart.
    const Case cases[] = {
        {5, 0, DeltaKind::unavailable, 0, "—"}, // nothing to compare against
        {0, 5, DeltaKind::down, 1.0, "▼ 100.0%"},
        {7, 7, DeltaKind::flat, 0, "—"},
        {110, 100, DeltaKind::up, 0.1, "▲ 10.0%"},
        {-50, -100, DeltaKind::down, 0.5, "▼ 50.0%"}, // the sign of the ratio decides
        {100.01, 100, DeltaKind::up, 0.0001, "▲ 0.0%"}, // no dead band
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " against " << c.previous);
        const DeltaResult d = classifyDelta(c.current, c.previous);
        EXPECT_EQ(d.kind, c.kind);
        // 100.01 - 100 is not exactly 0.01 in binary floating point, hence a tolerance. It stays
        // far below the smallest ratio in the table, 0.0001, so a move taken for zero would still
        // be noticed.
        EXPECT_NEAR(d.ratio, c.ratio, 1e-9);
        EXPECT_EQ(deltaText(d), QString::fromUtf8(c.text));
    }
}

TEST(ReportFigures, WritesTheTilesCompactMoney) {
    // The values sit around the points where the form changes: whole dollars below 10,000, then
    // thousands with one decimal, millions with two, and one decimal again from ten million. The
    // form is chosen before rounding: 9999.6 stays in dollars and rounds to $10,000, while 999999
    // is still in thousands and becomes 999.999, written $1000.0K. The minus sign survives a value
    // that rounds to zero.
    const std::pair<double, const char*> cases[] = {
        {0, "$0"},           {-0.4, "-$0"},          {999.4, "$999"},         {1234.5, "$1,235"},
        {-1500, "-$1,500"},  {9999.6, "$10,000"},    {10000, "$10.0K"},       {12345, "$12.3K"},
        {12345.67, "$12.3K"}, {999999, "$1000.0K"},  {1000000, "$1.00M"},     {1234567, "$1.23M"},
        {10000000, "$10.0M"}, {12345678, "$12.3M"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(formatKpiCurrency(value), QString::fromUtf8(text)) << value;
    // Outside the tiles money keeps its cents, and a minus sign goes before the dollar sign.
    EXPECT_EQ(formatReportMoney(12345.67), QStringLiteral("$12,345.67"));
    EXPECT_EQ(signedReportMoney(-20), QStringLiteral("-$20.00"));
}

namespace {
// QDate turns a day its month does not have into an invalid date without complaint, so the
// literals must be real dates. 2024 is a leap year, which the ranges ending on 29 February rely
// on.
QDate d(int y, int m, int day) { return QDate(y, m, day); }
} // namespace

// Today is passed in rather than read from the system, so the labels hold on whatever day the test
// runs. Both functions get the same preset, range and day, which ties the wording to whether the
// range counts as the current one.
TEST(ReportRange, LabelsTheRangeOfEachPresetAndItsSteps) {
    // Wednesday 13 March 2024, and the last day of that month.
    const QDate today = d(2024, 3, 13);
    // On this day the month so far and the whole month are the same range, and the label turns
    // from the month's name to "This Month".
    const QDate lastDay = d(2024, 3, 31);
    struct Case {
        const char* name;
        RangePreset preset;
        ReportRange range;
        QDate today;
        const char* label;
        // What isCurrentRange must answer. A custom range is not current even when its days are
        // those of the running week and its label says "This Week".
        bool current;
    };
    // Weeks run from Sunday to Saturday, so the week of Wednesday 13 March is the 10th to the
    // 16th. Ranges include both ends: 7 to 13 March is seven days. A custom range names its month
    // and year once when both ends share them, and writes both years when they differ.
    const Case cases[] = {
        {"today", RangePreset::today, {today, today}, today, "Today", true},
        {"a step back from today", RangePreset::today, {d(2024, 3, 12), d(2024, 3, 12)}, today, "Yesterday", false},
        {"an older day", RangePreset::today, {d(2024, 3, 1), d(2024, 3, 1)}, today, "Mar 1, 2024", false},
        {"this week", RangePreset::week, {d(2024, 3, 10), d(2024, 3, 16)}, today, "This Week", true},
        {"last week", RangePreset::week, {d(2024, 3, 3), d(2024, 3, 9)}, today, "Last Week", false},
        {"month so far", RangePreset::month, {d(2024, 3, 1), today}, today, "March 2024", true},
        {"month on its last day", RangePreset::month, {d(2024, 3, 1), lastDay}, lastDay, "This Month", true},
        {"the month before", RangePreset::month, {d(2024, 2, 1), d(2024, 2, 29)}, today, "Last Month", false},
        {"two months back", RangePreset::month, {d(2024, 1, 1), d(2024, 1, 31)}, today, "January 2024", false},
        {"last seven days", RangePreset::custom, {d(2024, 3, 7), today}, today, "Last 7 Days", false},
        {"a custom week", RangePreset::custom, {d(2024, 3, 10), d(2024, 3, 16)}, today, "This Week", false},
        {"inside one month", RangePreset::custom, {d(2023, 12, 1), d(2023, 12, 15)}, today, "Dec 1 – 15, 2023", false},
        {"across months", RangePreset::custom, {d(2024, 1, 28), d(2024, 2, 2)}, today, "Jan 28 – Feb 2, 2024", false},
        {"across years", RangePreset::custom, {d(2023, 12, 30), d(2024, 1, 2)}, today, "Dec 30, 2023 – Jan 2, 2024", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rangeLabel(c.preset, c.range, c.today, AppLanguage::English), QString::fromUtf8(c.label));
        EXPECT_EQ(isCurrentRange(c.preset, c.range, c.today), c.current);
    }
    // The word for today follows the language, while a label built from a date, as in the next
    // check, does not.
    EXPECT_EQ(rangeLabel(RangePreset::today, {today, today}, today, AppLanguage::SimplifiedChinese), QStringLiteral("今日"));
    EXPECT_EQ(rangeLabel(RangePreset::month, {d(2024, 3, 1), today}, today, AppLanguage::TraditionalChinese),
              QStringLiteral("March 2024"))
        << "dates are written in US English in every language";
}

TEST(ReportRange, StepsByTheLengthOfItsPreset) {
    const QDate today = d(2024, 3, 13);
    EXPECT_EQ(neighborOf(RangePreset::today, {today, today}, -1), (ReportRange{d(2024, 3, 12), d(2024, 3, 12)}));
    // The preset's range is dereferenced, so the week must yield one for this day. It gives 10 to
    // 16 March, and one step on moves both ends by seven days.
    EXPECT_EQ(neighborOf(RangePreset::week, *presetRange(RangePreset::week, today), 1),
              (ReportRange{d(2024, 3, 17), d(2024, 3, 23)}));
    // This is 1 to 13 March. The steps below show that a month moves by the calendar and not by
    // these 13 days.
    const ReportRange monthSoFar = *presetRange(RangePreset::month, today);
    const ReportRange february = neighborOf(RangePreset::month, monthSoFar, -1);
    EXPECT_EQ(february, (ReportRange{d(2024, 2, 1), d(2024, 2, 29)})) << "a step back gives the whole month";
    // Stepping forward does not return to the month so far: it ends on the 31st, past today. That
    // is why the label below is "This Month" although the range cut at today reads "March 2024".
    // Both still count as current.
    const ReportRange march = neighborOf(RangePreset::month, february, 1);
    EXPECT_EQ(march, (ReportRange{d(2024, 3, 1), d(2024, 3, 31)}));
    EXPECT_EQ(rangeLabel(RangePreset::month, march, today, AppLanguage::English), QStringLiteral("This Month"));
    EXPECT_TRUE(isCurrentRange(RangePreset::month, march, today));
    EXPECT_EQ(neighborOf(RangePreset::month, {d(2024, 1, 1), d(2024, 1, 31)}, -1), (ReportRange{d(2023, 12, 1), d(2023, 12, 31)}));
    // Three days with both ends counted. A custom range steps by its own length without gap or
    // overlap, so the next one starts on the 7th and the one before ends on the 3rd.
    const ReportRange threeDays{d(2024, 3, 4), d(2024, 3, 6)};
    EXPECT_EQ(neighborOf(RangePreset::custom, threeDays, 1), (ReportRange{d(2024, 3, 7), d(2024, 3, 9)}));
    EXPECT_EQ(neighborOf(RangePreset::custom, threeDays, -1), (ReportRange{d(2024, 3, 1), d(2024, 3, 3)}));
}

// One day is compared with the same weekday a week earlier, a longer custom range with the equally
// long stretch that ends the day before it starts. The sub-label is written from that period.
TEST(ReportRange, NamesTheComparisonPeriodOfACustomRange) {
    const ReportRange oneDay{d(2024, 3, 12), d(2024, 3, 12)};
    EXPECT_EQ(comparePeriod(oneDay), (ReportRange{d(2024, 3, 5), d(2024, 3, 5)})) << "the same weekday a week before";
    EXPECT_EQ(compareRangeSubLabel(RangePreset::custom, oneDay), QStringLiteral("vs Mar 5"));
    // Sunday to Wednesday against the four days that end the Saturday before.
    const ReportRange fourDays{d(2024, 3, 10), d(2024, 3, 13)};
    EXPECT_EQ(comparePeriod(fourDays), (ReportRange{d(2024, 3, 6), d(2024, 3, 9)}));
    EXPECT_EQ(compareRangeSubLabel(RangePreset::custom, fourDays), QStringLiteral("vs Mar 6 – 9"));
    // 2 to 4 March is three days, so the period before is 28 February, the leap day and 1 March.
    // The label names both months because the period crosses from one into the other.
    EXPECT_EQ(compareRangeSubLabel(RangePreset::custom, {d(2024, 3, 2), d(2024, 3, 4)}), QStringLiteral("vs Feb 28 – Mar 1"));
    EXPECT_EQ(compareRangeSubLabel(RangePreset::week, fourDays), std::nullopt) << "only a custom range has the line";
}

namespace {

// A navigator over manual time, noting the scroll requests it makes.
struct NavRig {
    // Declared before the navigator, which takes its clock and its timers from here: members are
    // built in order and destroyed in reverse, so this outlives it. The scroll list stands before
    // the navigator for the same reason.
    test::ManualTimers timers;
    // Section index and whether the scroll is animated, in the order requested.
    std::vector<std::pair<int, bool>> scrolls;
    // The last argument is the key of the range on show at the start, its first and last day. A
    // range change is recognised by comparing with it, so the key must match the one the range
    // test passes first.
    SectionNavigator nav{[this] { return timers.now(); }, timers.factory(),
                         {.scrollTo = [this](int i, bool animated) { scrolls.emplace_back(i, animated); }, .changed = {}},
                         QStringLiteral("2024-03-13|2024-03-13")};
    NavRig() { nav.setSectionCount(5); }
    // Five sections of 0.6 viewports each, the list scrolled `offset` viewports down.
    std::vector<ItemEdge> scrolled(double offset, double firstHeight = 0.6) {
        std::vector<ItemEdge> out;
        // Edges are measured in viewports from the top of the visible area: 0 is its top and 1 its
        // bottom. At an offset of 0.7 the first section spans -0.7 to -0.1 and the second -0.1 to
        // 0.5.
        double top = -offset;
        for (int i = 0; i < 5; ++i) {
            // A taller first section moves the ones below it down by the difference, as when its
            // content loads while the offset stays the same.
            const double height = i == 0 ? firstHeight : 0.6;
            out.push_back({i, top, top + height});
            top += height;
        }
        return out;
    }
};

} // namespace

TEST(SectionNavigator, FollowsTheSectionWhoseTopHasPassed) {
    NavRig rig;
    rig.nav.positionsChanged(rig.scrolled(0));
    EXPECT_EQ(rig.nav.active(), 0) << "at the top the first section is active";
    // Section 1 now starts at -0.1 and has passed the top; section 2 starts at 0.5 and has not.
    rig.nav.positionsChanged(rig.scrolled(0.7));
    EXPECT_EQ(rig.nav.active(), 1);
    // Five sections make 3.0 viewports, so an offset of 2.0 is the end of the list. Section 4
    // starts at 0.4 and ends at 1.0: by tops alone section 3 would be active, but the last one
    // could then not be reached by scrolling.
    rig.nav.positionsChanged(rig.scrolled(2.0));
    EXPECT_EQ(rig.nav.active(), 4) << "at the end the last section is active though its top is below";
    rig.nav.positionsChanged({});
    EXPECT_EQ(rig.nav.active(), 4) << "an empty set changes nothing";
    // Two short sections that fit on screen with the list's top in view: the first is read.
    rig.nav.setSectionCount(2);
    // The last section ends at 0.9, so the list's end is in view too. The first section's top at
    // 0.03 has to win, or a short report would open on its last section.
    rig.nav.positionsChanged({{0, 0.03, 0.4}, {1, 0.45, 0.9}});
    EXPECT_EQ(rig.nav.active(), 0);
    // Following the list does not move it.
    EXPECT_TRUE(rig.scrolls.empty());
}

// The times add up over the test: 200 ms and 300 ms take it past the 400 ms scroll, another 400 ms
// to 900 ms, and the last 700 ms to 1600 ms, past the 1.5 s pin.
TEST(SectionNavigator, AJumpIsActiveAtOnceAndKeepsItsTargetPinnedWhileSectionsAboveGrow) {
    NavRig rig;
    rig.nav.positionsChanged(rig.scrolled(0));
    rig.nav.jumpTo(3);
    EXPECT_EQ(rig.nav.active(), 3) << "the tile lights up before any scrolling";
    ASSERT_EQ(rig.scrolls.size(), 1u);
    EXPECT_EQ(rig.scrolls[0], std::make_pair(3, true));
    // While the list scrolls for 400 ms its positions move nothing.
    rig.timers.advance(200ms);
    // Without the jump this offset would make section 1 active, since its top is at -0.4 and that
    // of section 2 at 0.2.
    rig.nav.positionsChanged(rig.scrolled(1.0));
    EXPECT_EQ(rig.nav.active(), 3);
    rig.timers.advance(300ms);
    // The target arrived at the top.
    rig.nav.positionsChanged(rig.scrolled(1.8));
    EXPECT_EQ(rig.timers.pending(), 0) << "no corrective jump while the target is at the top";
    // The first section grew as it loaded and pushed the target down.
    rig.timers.advance(400ms);
    // With a first section of 0.9 the target starts at 0.9 + 2 × 0.6 - 1.8 = 0.3 instead of 0.
    rig.nav.positionsChanged(rig.scrolled(1.8, 0.9));
    // The corrective scroll runs from a timer of zero delay and not inside positionsChanged, so
    // the manual clock has to be turned once, even by nothing, before it shows.
    rig.timers.advance(0ms);
    ASSERT_EQ(rig.scrolls.size(), 2u);
    EXPECT_EQ(rig.scrolls[1], std::make_pair(3, false)) << "jumped back at once";
    EXPECT_EQ(rig.nav.active(), 3);
    // After 1.5 s the pin ends and scrolling follows the list again.
    rig.timers.advance(700ms);
    rig.nav.positionsChanged(rig.scrolled(0.7));
    EXPECT_EQ(rig.nav.active(), 1);
    // The target is far from the top here, but with the pin over it is not pulled back.
    EXPECT_EQ(rig.scrolls.size(), 2u);
}

// Two spans start with the new key: the list is dimmed for 120 ms, and the section being read is
// held for 1.2 s. At an offset of 1.3 that is section 2, whose top is at -0.1.
TEST(SectionNavigator, ARangeChangeDimsTheListAndHoldsTheSectionBeingRead) {
    NavRig rig;
    rig.nav.positionsChanged(rig.scrolled(1.3));
    ASSERT_EQ(rig.nav.active(), 2);
    rig.nav.rangeChanged(QStringLiteral("2024-03-13|2024-03-13"));
    EXPECT_EQ(rig.nav.bodyOpacity(), 1.0) << "the same key changes nothing";
    rig.nav.rangeChanged(QStringLiteral("2024-03-12|2024-03-12"));
    EXPECT_EQ(rig.nav.bodyOpacity(), 0.45);
    EXPECT_EQ(rig.nav.pinned(), 2);
    rig.timers.advance(119ms);
    EXPECT_EQ(rig.nav.bodyOpacity(), 0.45);
    rig.timers.advance(1ms);
    EXPECT_EQ(rig.nav.bodyOpacity(), 1.0);
    // Lets the zero-delay scroll run that puts the held section back.
    rig.timers.advance(0ms);
    ASSERT_FALSE(rig.scrolls.empty());
    EXPECT_EQ(rig.scrolls.back(), std::make_pair(2, false)) << "the held section is put back at the top";
    // Sections above reload shorter: the list keeps the section being read, not the offset.
    rig.nav.positionsChanged(rig.scrolled(0.2));
    EXPECT_EQ(rig.nav.active(), 2);
    // With the 120 ms above this comes to 1320 ms since the range changed. The same positions that
    // were ignored a moment ago now count, and they show the first section.
    rig.timers.advance(1200ms);
    rig.nav.positionsChanged(rig.scrolled(0.2));
    EXPECT_EQ(rig.nav.active(), 0) << "the hold ends after 1.2 s";
}

TEST(SectionNavigator, TheStickyStripGoesToTheSectionTopThenToTheTopOfTheReport) {
    NavRig rig;
    // Section 2 starts at -0.3, so it is being read but not from its start, and the first tap goes
    // there.
    rig.nav.positionsChanged(rig.scrolled(1.5));
    ASSERT_EQ(rig.nav.active(), 2);
    rig.nav.stickyTap();
    EXPECT_EQ(rig.scrolls.back().first, 2) << "back to the start of the section being read";
    // Long enough for a pin left by the tap to end, so the next positions are taken as the
    // reader's own scrolling. At 1.2 section 2 starts exactly at the top, which turns the second
    // tap into a way back to the first section.
    rig.timers.advance(2s);
    rig.nav.positionsChanged(rig.scrolled(1.2));
    rig.nav.stickyTap();
    EXPECT_EQ(rig.scrolls.back().first, 0) << "already at its start: to the top of the report";
}

/*
 * Checks the two-month date range picker, the preset date ranges and the texts and colours of the
 * marks shown in a sale. The picker tests set today and the selectable limits, open the model, tap
 * days and read the flags of single day cells, then the range it reports. The remaining tests call
 * functions without a model and compare their results with tables of cases. Displayed texts depend
 * on the global active language, so tests that change it set it back to English.
 */
#include "core/utils/date_range.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/date_range_picker.h"
#include "shared/ui/sale_marks.h"

#include <QColor>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

// The day cells of a picker month, by day number.
QVariantMap pickerDay(const DateRangePickerModel& m, int which, int day) {
    for (const QVariant& v : m.cells(which))
        if (v.toMap().value("day").toInt() == day)
            return v.toMap();
    // A day the month does not have gives an empty map, whose flags all read as false. An
    // EXPECT_FALSE on such a day would pass without proving anything.
    return {};
}

} // namespace

TEST(DateRangePicker, OpensOnTheMonthBeforeAcrossTheYear) {
    DateRangePickerModel m;
    m.setToday(QDate(2026, 1, 14));
    m.setLastSelectable(QDate(2026, 1, 14));
    m.setFirstSelectable(QDate(2020, 1, 1));
    m.open();
    // The month of today goes on the right and the one before it on the left, here across the turn
    // of the year.
    EXPECT_EQ(m.leftMonth(), QDate(2025, 12, 1));
    EXPECT_EQ(m.rightMonth(), QDate(2026, 1, 1));
    // The last selectable date is in the right month already, so there is nothing to move forward
    // to.
    EXPECT_FALSE(m.canGoForward());
    EXPECT_TRUE(pickerDay(m, 1, 15).value("disabled").toBool()) << "days after the last selectable date";
    EXPECT_FALSE(pickerDay(m, 1, 14).value("disabled").toBool());
    EXPECT_TRUE(pickerDay(m, 1, 14).value("today").toBool());
    // A range across the end of the year: 30 December to 2 January.
    m.tap(QDate(2026, 1, 2));
    EXPECT_FALSE(m.canApply());
    // The later day was tapped first, so the preview has to run backwards from 2 January to the
    // day under the mouse.
    m.hoverEnter(QDate(2025, 12, 30));
    EXPECT_TRUE(pickerDay(m, 0, 31).value("inside").toBool()) << "the range is previewed under the mouse";
    m.tap(QDate(2025, 12, 30));
    ASSERT_TRUE(m.canApply());
    // The picker sorts the two taps: the second one is earlier and becomes the start.
    EXPECT_EQ(m.start(), QDate(2025, 12, 30));
    EXPECT_EQ(m.end(), QDate(2026, 1, 2));
    EXPECT_TRUE(pickerDay(m, 0, 30).value("rangeStart").toBool());
    EXPECT_TRUE(pickerDay(m, 0, 31).value("inside").toBool());
    EXPECT_TRUE(pickerDay(m, 1, 1).value("inside").toBool());
    EXPECT_TRUE(pickerDay(m, 1, 2).value("rangeEnd").toBool());
    EXPECT_FALSE(pickerDay(m, 1, 3).value("inside").toBool());
    // The signal carries the two dates, start first, and comes from apply() and not from the taps.
    QSignalSpy finished(&m, &DateRangePickerModel::finished);
    m.apply();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.front().at(0).toDate(), QDate(2025, 12, 30));
    EXPECT_EQ(finished.front().at(1).toDate(), QDate(2026, 1, 2));
}

TEST(DateRangePicker, MonthsGridsAndSelection) {
    DateRangePickerModel m;
    m.setToday(QDate(2026, 3, 10));
    m.setLastSelectable(QDate(2026, 3, 10));
    m.setFirstSelectable(QDate(2026, 3, 1));
    m.open();
    // February would normally be on the left, but nothing in it can be selected, so March moves
    // left and April is on the right.
    EXPECT_EQ(m.leftMonth(), QDate(2026, 3, 1)) << "never before the first selectable month";
    EXPECT_FALSE(m.canGoBack());
    // March 2026 starts on a Sunday: column 0, five rows; February 2025 has 28 days.
    const QVariantList march = m.cells(0);
    // 31 days from column 0 need 35 cells, five full weeks, with the unused ones at the end.
    EXPECT_EQ(march.size(), 35);
    EXPECT_EQ(march.front().toMap().value("day").toInt(), 1);
    // Weeks start on Sunday, so three empty cells precede the first day and it sits at index 3.
    EXPECT_EQ(m.cells(1).at(3).toMap().value("day").toInt(), 1) << "April 2026 starts on a Wednesday";
    m.tap(QDate(2026, 3, 10));
    m.tap(QDate(2026, 3, 5));
    EXPECT_EQ(m.start(), QDate(2026, 3, 5));
    EXPECT_EQ(m.end(), QDate(2026, 3, 10));
    m.tap(QDate(2026, 3, 8));
    EXPECT_FALSE(m.canApply()) << "a third tap starts a new range";
    // Tapping the same day twice makes a complete range of one day. Its cell is both start and
    // end, so no band is drawn towards a neighbour.
    m.tap(QDate(2026, 3, 8));
    EXPECT_TRUE(m.canApply());
    EXPECT_TRUE(pickerDay(m, 0, 8).value("startIsEnd").toBool());
    EXPECT_FALSE(pickerDay(m, 0, 8).value("bandLeft").toBool());
    // The 11th lies after the last selectable date, so the tap does not begin a new range and the
    // finished one stays.
    m.tap(QDate(2026, 3, 11));
    EXPECT_EQ(m.start(), QDate(2026, 3, 8)) << "a disabled day reacts to nothing";
    // An initial range puts its start's month on the left, across the end of a month.
    m.open(QDateTime(QDate(2026, 1, 31), QTime(15, 0)), QDateTime(QDate(2026, 2, 2), QTime(9, 0)));
    // The start's month is shown even though it lies before the first selectable date set above.
    // The times of day are dropped from the range.
    EXPECT_EQ(m.leftMonth(), QDate(2026, 1, 1));
    EXPECT_EQ(m.start(), QDate(2026, 1, 31));
    EXPECT_TRUE(pickerDay(m, 1, 1).value("inside").toBool());
    EXPECT_TRUE(pickerDay(m, 0, 31).value("bandRight").toBool());
}

TEST(DateRangePicker, ItsMonthTitlesFollowALanguageChange) {
    setActiveLanguage(AppLanguage::English);
    DateRangePickerModel m;
    m.setToday(QDate(2025, 3, 14));
    m.setLastSelectable(QDate(2025, 3, 14));
    m.open();
    const QString english = m.rightTitle();
    QSignalSpy changed(&m, &DateRangePickerModel::changed);
    // The model is not called here; it has to notice the change itself and send changed, or the
    // titles on screen would stay in the old language.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_GE(changed.count(), 1) << "an open picker re-reads its titles";
    EXPECT_EQ(m.rightTitle(), QStringLiteral("2025年3月"));
    EXPECT_NE(m.rightTitle(), english);
    setActiveLanguage(AppLanguage::English);
}

TEST(DateRanges, PresetsAndLabels) {
    using utils::date_range::DateRange;
    const QDateTime sunday(QDate(2025, 3, 2), QTime(14, 0));
    const QDateTime saturday(QDate(2025, 3, 8), QTime(9, 0));
    // DateRange weeks run from Sunday to Saturday: 2 March 2025 is a Sunday, and Saturday the 8th
    // belongs to the same week.
    EXPECT_EQ(DateRange::thisWeek(sunday).from().date(), sunday.date());
    EXPECT_EQ(DateRange::thisWeek(saturday).from().date(), sunday.date());
    EXPECT_EQ(DateRange::thisWeek(saturday).to().date(), saturday.date());
    EXPECT_EQ(DateRange::thisMonth(QDateTime(QDate(2025, 3, 31), QTime(12, 0))).label(),
              QString::fromUtf8("03/01/2025 – 03/31/2025"));
    EXPECT_EQ(DateRange::today(QDateTime(QDate(2025, 3, 5), QTime(8, 0))).label(),
              QString::fromUtf8("03/05/2025 – 03/05/2025"));
    // Only the dates count. 1 March 10:00 to 3 March 01:00 is less than 48 hours but covers three
    // days, so the previous period is the three days from 26 to 28 February.
    const auto custom =
        DateRange::custom(QDateTime(QDate(2025, 3, 1), QTime(10, 0)), QDateTime(QDate(2025, 3, 3), QTime(1, 0)));
    EXPECT_EQ(custom.key(), "2025-03-01|2025-03-03");
    EXPECT_EQ(utils::date_range::previousPeriod(custom).key(), "2025-02-26|2025-02-28")
        << "equally many days, across the end of a month";
    const QDate monday(2025, 3, 3);
    // The date_ranges helpers start their week on Monday, unlike DateRange above: Sunday 9 March
    // still belongs to the week of Monday the 3rd. The two must not be swapped for one another.
    EXPECT_EQ(date_ranges::dateRangeThisWeek(monday).start, monday);
    EXPECT_EQ(date_ranges::dateRangeThisWeek(QDate(2025, 3, 9)).start, monday);
    EXPECT_EQ(date_ranges::dateRangeThisWeek(QDate(2025, 3, 9)).preset, "thisWeek");
    EXPECT_EQ(date_ranges::dateRangeYesterday(QDate(2025, 1, 1)).start, QDate(2024, 12, 31));
    EXPECT_EQ(date_ranges::dateRangeThisMonth(QDate(2025, 3, 9)).start, QDate(2025, 3, 1));
}

TEST(SaleMarks, TextsAndRules) {
    setActiveLanguage(AppLanguage::English);
    // No-shows take precedence over late cancels: with 2 and 3 only the no-shows are named.
    // Without either the text falls to late cancels, with a zero.
    EXPECT_EQ(SaleMarkTexts::riskText(2, 3), QString::fromUtf8("2× no-show in 30d"));
    EXPECT_EQ(SaleMarkTexts::riskText(0, 0), QString::fromUtf8("0× late cancel in 30d"));
    struct Case {
        const char* name;
        PackageChipFacts facts;
        PackageBlockReason reason;
        const char* suffix;
    };
    using R = PackageBlockReason;
    // For a period package the smaller remainder is shown. Limits 2 a day and 5 a week with 1 and
    // 3 used leave 1 and 2, so the daily text wins; with 4 used this week both leave 1 and the
    // daily text still wins. Limits 3 and 5 with 0 and 3 used leave 3 and 2, so the weekly one is
    // shown. A block reason replaces the count, even with sessions left.
    const Case cases[] = {
        {"sessions left", {"sessions", 3, {}, {}, 0, 0}, R::none, "3×"},
        {"daily is tighter", {"period", {}, 2, 5, 1, 3}, R::none, "1 left today"},
        {"a tie shows the daily text", {"period", {}, 2, 5, 1, 4}, R::none, "1 left today"},
        {"weekly is tighter", {"period", {}, 3, 5, 0, 3}, R::none, "2 left this week"},
        {"period without limits", {"period", {}, {}, {}, 0, 0}, R::none, "Unlimited"},
        {"sessions without a count", {"sessions", {}, {}, {}, 0, 0}, R::none, "Unlimited"},
        {"blocked today", {"sessions", 3, 1, {}, 1, 0}, R::dailyLimit, "Daily limit reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(packageChipSuffix(c.facts, c.reason), QString::fromUtf8(c.suffix));
    }
    EXPECT_EQ(SaleMarkTexts::packageChipLabel("Lash lift x5", "sessions", 3, -1, -1, 0, 0, 0),
              QString::fromUtf8("Lash lift x5 · 3×"));
    struct Stock {
        int inSale;
        int stock;
        bool track;
        bool asks;
    };
    // For tracked stock the question comes when one more would exceed it, that is when inSale has
    // reached stock: 2 of 3 passes, 3 of 3 asks, and zero or negative stock asks at once.
    // Untracked items do not ask.
    const Stock stock[] = {{0, 0, false, false}, {2, 3, true, false}, {3, 3, true, true},
                           {0, 0, true, true},   {0, 1, true, false}, {0, -2, true, true}};
    for (const Stock& s : stock)
        EXPECT_EQ(oversellNeedsConfirmation(s.inSale, s.stock, s.track), s.asks) << s.inSale << "/" << s.stock;
    // The product name is inserted as it is, with its markup characters unchanged.
    EXPECT_EQ(SaleMarkTexts::lowStockMessage("<b>Serum</b>", 3), "Only 3 of <b>Serum</b> left. Add anyway?");
}

TEST(MembershipTierPill, TierStyleColours) {
    struct Case {
        const char* tier;
        bool dark;
        const char* fg;
        const char* bg;
        const char* border;
    };
    // Tier names match without regard to case or surrounding spaces. Known tiers have fixed
    // colours in light mode; in dark mode, or for an unknown name, the given colour is the text
    // and the same colour at alpha 0x33, a fifth of full opacity, fills background and border.
    const Case cases[] = {
        {"  GOLD ", false, "#a85500", "#ffece0", "#ffece0"},
        {"Silver", false, "#6e6e73", "#f4f4f4", "#f4f4f4"},
        {"bronze", false, "#836250", "#f6eae4", "#f6eae4"},
        {"  GOLD ", true, "#123456", "#33123456", "#33123456"},
        {"Rose Club", false, "#123456", "#33123456", "#33123456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tier) + (c.dark ? " dark" : " light"));
        const auto colours = SaleMarkTexts::tierColors(c.tier, "#123456", c.dark);
        // Compared with the alpha included, since the plain colour name would leave it out and
        // #33123456 would equal #123456.
        EXPECT_EQ(colours.value("foreground").value<QColor>().name(QColor::HexArgb),
                  QColor(c.fg).name(QColor::HexArgb));
        EXPECT_EQ(colours.value("background").value<QColor>().name(QColor::HexArgb),
                  QColor(c.bg).name(QColor::HexArgb));
        EXPECT_EQ(colours.value("border").value<QColor>().name(QColor::HexArgb),
                  QColor(c.border).name(QColor::HexArgb));
    }
}

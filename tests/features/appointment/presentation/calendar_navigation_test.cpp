// How the calendar names and moves what it shows: the date pill's labels in every language, the
// steps, Today and the switches between views, the pickers' bounds, and the header's staff button.

#include "features/appointment/presentation/calendar_navigation.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::appointment;

namespace {

// Each label is checked under all three languages against the same English text, so a label that
// started following the active language would fail here.
TEST(CalendarNavigation, TheDatePillReadsTheSameInEveryLanguage) {
    struct Case {
        CalView view;
        QDate anchor;
        const char* label;
    };
    // A week's label runs from its Sunday anchor to six days later. Mar 2 ends on Mar 8, so the
    // month is written once with a tight dash; Mar 30 ends on Apr 5, so both months appear and the
    // dash gets spaces. Feb 22 to 28 stops on the month's last day and keeps the short form.
    // Crossing into January adds no year.
    const Case cases[] = {
        {CalView::day, QDate(2025, 3, 5), "Mar 5"},
        {CalView::week, QDate(2025, 3, 2), "Mar 2\u20138"},
        {CalView::week, QDate(2025, 3, 30), "Mar 30 \u2013 Apr 5"},
        {CalView::week, QDate(2025, 12, 28), "Dec 28 \u2013 Jan 3"},
        {CalView::week, QDate(2026, 2, 22), "Feb 22\u201328"},
        {CalView::month, QDate(2025, 3, 1), "Mar 2025"},
    };
    for (const AppLanguage language :
         {AppLanguage::English, AppLanguage::TraditionalChinese, AppLanguage::SimplifiedChinese}) {
        setActiveLanguage(language);
        for (const Case& c : cases)
            EXPECT_EQ(apptDateLabel(c.view, c.anchor), QString::fromUtf8(c.label))
                << c.anchor.toString(Qt::ISODate).toStdString() << " language " << int(language);
    }
    // The active language outlives the test, so it is put back for whatever runs next. EXPECT_EQ
    // does not return on a mismatch, so a failed label still reaches this line.
    setActiveLanguage(AppLanguage::English);
}

TEST(CalendarNavigation, StepsTodayAndSwitchesLandOnTheDayTheViewShows) {
    // Passed in as a plain value, so the results don't depend on the clock.
    const QDate today(2025, 3, 12); // a Wednesday
    EXPECT_EQ(apptWeekStart(QDate(2025, 3, 9)), QDate(2025, 3, 9)) << "a Sunday begins its own week";
    EXPECT_EQ(apptWeekStart(QDate(2025, 3, 15)), QDate(2025, 3, 9)) << "a Saturday six days later";

    // Steps cross month and year ends: Mar 31 plus a day is Apr 1, and January 2025 back a month
    // is December 2024.
    EXPECT_EQ(apptStepAnchor(CalView::day, QDate(2025, 3, 31), 1), QDate(2025, 4, 1));
    EXPECT_EQ(apptStepAnchor(CalView::week, QDate(2025, 3, 30), -1), QDate(2025, 3, 23));
    EXPECT_EQ(apptStepAnchor(CalView::month, QDate(2025, 1, 1), -1), QDate(2024, 12, 1));
    EXPECT_EQ(apptTodayAnchor(CalView::week, today), QDate(2025, 3, 9));
    EXPECT_EQ(apptTodayAnchor(CalView::month, today), QDate(2025, 3, 1));

    struct Switch {
        CalView from;
        CalView to;
        QDate anchor;
        QDate shown;
        const char* why;
    };
    // Going to a narrower view, today wins if the shown period holds it; otherwise the anchor
    // decides. May 1, 2025 is a Thursday, so its week starts on Apr 27. Day to week ignores today.
    const Switch switches[] = {
        {CalView::month, CalView::week, QDate(2025, 3, 1), QDate(2025, 3, 9), "the current month shows this week"},
        {CalView::month, CalView::week, QDate(2025, 5, 1), QDate(2025, 4, 27), "another month shows its 1st's week"},
        {CalView::day, CalView::week, QDate(2025, 3, 20), QDate(2025, 3, 16), "a day shows its own week"},
        {CalView::week, CalView::day, QDate(2025, 3, 9), today, "the week holding today shows today"},
        {CalView::week, CalView::day, QDate(2025, 3, 16), QDate(2025, 3, 16), "another week shows its Sunday"},
        {CalView::month, CalView::day, QDate(2025, 3, 1), today, "the current month shows today"},
        {CalView::month, CalView::day, QDate(2025, 6, 1), QDate(2025, 6, 1), "another month shows its 1st"},
        {CalView::week, CalView::month, QDate(2025, 3, 30), QDate(2025, 3, 1), "a week shows its Sunday's month"},
        {CalView::week, CalView::week, QDate(2025, 3, 16), QDate(2025, 3, 16), "the shown view changes nothing"},
    };
    for (const Switch& s : switches)
        EXPECT_EQ(apptSwitchAnchor(s.from, s.to, s.anchor, today), s.shown) << s.why;
    EXPECT_EQ(apptPickedAnchor(CalView::week, QDate(2025, 3, 12)), QDate(2025, 3, 9));
    EXPECT_EQ(apptPickedAnchor(CalView::month, QDate(2026, 7, 1)), QDate(2026, 7, 1));
}

TEST(CalendarNavigation, PickersOfferTwoYearsEitherSideAndTheStaffButtonCounts) {
    // Bounds widen to whole years: 2025 gives Jan 1, 2023 to Dec 31, 2027.
    const ApptPickerBounds bounds = apptPickerBounds(QDate(2025, 3, 12));
    EXPECT_EQ(bounds.first, QDate(2023, 1, 1));
    EXPECT_EQ(bounds.last, QDate(2027, 12, 31));

    struct Case {
        int selected;
        const char* text;
        bool active;
    };
    // With five staff, none and all five both read as no filter. Six exceeds the total, so the
    // count is dropped and the button stays inactive.
    const Case cases[] = {{0, "All", false}, {2, "Staff (2/5)", true}, {5, "All", false}, {6, "Staff", false}};
    setActiveLanguage(AppLanguage::TraditionalChinese);
    for (const Case& c : cases) {
        const ApptStaffButtonText label = apptStaffButtonText(c.selected, 5);
        EXPECT_EQ(label.text, QLatin1String(c.text)) << c.selected;
        EXPECT_EQ(label.active, c.active) << c.selected;
    }
    setActiveLanguage(AppLanguage::English);
    // Ids 7 and -3 are ten apart and share a colour. In C++ -3 % 5 is -3, so a bare remainder
    // would not be a valid index.
    EXPECT_EQ(apptAvatarColour(7), QColor("#BF9A6B"));
    EXPECT_EQ(apptAvatarColour(10), QColor("#6CBEBF"));
    EXPECT_EQ(apptAvatarColour(-3), QColor("#BF9A6B")) << "a negative id still takes a colour of the five";
}

} // namespace

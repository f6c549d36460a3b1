/*
 * Opens the day, week, month, date range and time pickers in a QML window, works them by item name
 * and checks what they answer. A pick call gives a coroutine task; keepPicked awaits it and stores
 * the outcome in a shared PickerAnswer, which the test polls while the event loop delivers clicks.
 * The usual order is therefore open, wait for an item to show, tap, wait for done, then read the
 * value. The active language is shared between tests, so the fixture puts it back to English
 * around them. Two tests load small QML files for the time chip, and a few checks call the picker
 * models directly.
 */
#include "app/theme/theme_controller.h"
#include "qml_harness.h"
#include "scoped_time_zone.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/day_time_pickers.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QPointingDevice>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace glimmerpad;
using glimmerpad::test::QmlHarness;

namespace {

// The first visible item of that name anywhere in the window (dialogs sit on its overlay).
QQuickItem* shownItem(QmlHarness& harness, const QString& name) {
    return test::findVisibleItem(harness.view().contentItem(), name);
}

// Finds the overlay by the start of its class name, so a suffix on the name does no harm. With no
// such child the text is empty, and a contains check then fails instead of reading through null.
QString dialogText(QmlHarness& harness) {
    for (QQuickItem* child : harness.view().contentItem()->childItems())
        if (QByteArray(child->metaObject()->className()).startsWith("QQuickOverlay"))
            return test::visibleText(child);
    return {};
}

// Two fields are needed because an empty value has two meanings: nobody has answered yet, or the
// picker was cancelled. Only done tells them apart, so tests wait for it before reading the value.
template <class T>
struct PickerAnswer {
    std::optional<T> value;
    bool done = false;
};
// The task and the pointer are taken by value so that they live in the coroutine's own frame. A
// reference to the caller's temporary would dangle as soon as the coroutine suspended on a picker
// that is still open.
template <class T>
QCoro::Task<> keepPicked(QCoro::Task<std::optional<T>> task, std::shared_ptr<PickerAnswer<T>> into) {
    into->value = co_await std::move(task);
    // Set last: a test that sees done must already find the value in place.
    into->done = true;
}

// A blank window with the kit's dialogs on it.
struct PickerWindow {
    // Members are destroyed in reverse order, so the tasks go first, then the dialogs, and the
    // window they were shown on goes last. Keep this order of declaration.
    QmlHarness harness{QSize(1000, 760)};
    std::unique_ptr<KitDialogs> dialogs;
    PickerWindow() {
        EXPECT_TRUE(harness.loadBlank());
        // The root is looked up at the moment it is asked for, not stored here. The lambda holds
        // this, so a PickerWindow must stay at the address where it was built.
        dialogs = std::make_unique<KitDialogs>([this] { return harness.root(); });
    }
    // Null means absent or hidden alike, which is why the tests also use it to check that
    // something is not on show.
    QQuickItem* item(const char* name) { return shownItem(harness, QString::fromLatin1(name)); }
    // Polls instead of looking once, because a dialog may need some turns of the event loop before
    // its items are visible.
    bool shows(const char* name) {
        return test::waitUntil([&] { return item(name) != nullptr; });
    }
    // An ASSERT inside a helper returns from the helper only. A missing item is recorded as a
    // fatal failure, but the calling test carries on with its next line.
    void tap(const char* name) {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name;
        harness.click(target);
    }
    // The day grid of 2023 to 2027, opened on March 12, 2025, today then; its answer lands in the result.
    std::shared_ptr<PickerAnswer<QDate>> openDayGrid() {
        auto answer = std::make_shared<PickerAnswer<QDate>>();
        // The task is kept in the window because the caller receives only the answer. The first
        // argument, false, asks for single days; true would ask for whole weeks.
        flows.push_back(keepPicked(dialogs->pickCalendarDate(false, QDate(2023, 1, 1), QDate(2025, 3, 12),
                                                             QDate(2027, 12, 31), QDate(2025, 3, 12)),
                                   answer));
        return answer;
    }
    std::vector<QCoro::Task<>> flows;
    // A missing item reads as an empty string, so a comparison with the expected text fails
    // cleanly instead of crashing.
    QString text(const char* name) {
        QQuickItem* target = item(name);
        return target ? target->property("text").toString() : QString();
    }
    // Judges a cell by what the user sees: it finds the child whose text is the day's number and
    // takes an opacity above 0.5 as enabled. A cell that is not on show also gives false.
    bool dayEnabled(int day) {
        QQuickItem* cell = item(QStringLiteral("datePickerDay-%1").arg(day).toLatin1().constData());
        if (!cell)
            return false;
        // A day that cannot be picked is drawn faint.
        for (QQuickItem* child : cell->childItems())
            if (child->property("text").toString() == QString::number(day))
                return child->property("color").value<QColor>().alphaF() > 0.5;
        return false;
    }
};

// Tests switch the language half way through. Resetting it on both sides keeps the expected
// English titles independent of the order in which tests run.
class DayTimePickers : public ::testing::Test {
protected:
    void SetUp() override { setActiveLanguage(AppLanguage::English); }
    // Runs even when an ASSERT has left the test early, so a language set just before the failure
    // does not reach the next test.
    void TearDown() override { setActiveLanguage(AppLanguage::English); }
};

} // namespace

// The arguments are the day to open on, the first day, the last day and the rule. A day must pass
// both the bounds and the rule: March 5 lies inside March 1 to April 20 but is refused by the
// rule, while April 21 passes the rule and falls to the bounds.
TEST_F(DayTimePickers, TheDatePickerKeepsToItsBoundsAndItsRule) {
    PickerWindow w;
    // Today and later, and one earlier day of its own: the shape of a holiday being edited.
    const QDate own(2025, 3, 1);
    const QDate today(2025, 3, 10);
    auto answer = std::make_shared<PickerAnswer<QDate>>();
    // The rule captures both dates by reference and is called while the dialog is open, so they
    // have to be declared before the flow and outlive it.
    auto flow = keepPicked(w.dialogs->pickDate(own, own, QDate(2025, 4, 20),
                                               [&](const QDate& d) { return d >= today || d == own; }),
                           answer);
    ASSERT_TRUE(w.shows("datePickerDay-1"));
    EXPECT_EQ(w.text("datePickerMonth"), QStringLiteral("March 2025"));
    EXPECT_EQ(w.text("datePickerTitle"), QStringLiteral("Sat, Mar 1, 2025")) << "opens on its own day, picked";
    EXPECT_TRUE(w.dayEnabled(1));
    // These days are inside the bounds, so only the rule can make them faint: they come before
    // March 10 and are not March 1. The 9th is the last refused day and the 10th the first allowed
    // one.
    for (int refused : {2, 5, 9})
        EXPECT_FALSE(w.dayEnabled(refused)) << "March " << refused;
    EXPECT_TRUE(w.dayEnabled(10));
    EXPECT_FALSE(w.item("datePickerBack")->property("allowed").toBool()) << "nothing before the first month";
    w.harness.shot(QStringLiteral("date-picker_en_light"));

    w.tap("datePickerDay-5");
    EXPECT_EQ(w.text("datePickerTitle"), QStringLiteral("Sat, Mar 1, 2025")) << "a refused day cannot be tapped";
    w.tap("datePickerForward");
    EXPECT_EQ(w.text("datePickerMonth"), QStringLiteral("April 2025"));
    EXPECT_FALSE(w.item("datePickerForward")->property("allowed").toBool()) << "nothing after the last month";
    // The last day is inclusive: April 20 can be picked and April 21 cannot.
    EXPECT_TRUE(w.dayEnabled(20));
    EXPECT_FALSE(w.dayEnabled(21)) << test::visibleText(w.item("datePickerMonth")).toStdString();
    w.tap("datePickerDay-15");
    EXPECT_EQ(w.text("datePickerTitle"), QStringLiteral("Tue, Apr 15, 2025"));

    // The language changes while the dialog is open, and the month name must follow without
    // reopening it.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(w.text("datePickerMonth"), QString::fromUtf8("2025年4月"));
    EXPECT_TRUE(dialogText(w.harness).contains(QString::fromUtf8("取消"))) << dialogText(w.harness).toStdString();
    w.harness.look(QStringLiteral("date-picker_zh_Hant_dark"), AppLanguage::TraditionalChinese, true);
    w.harness.look(QStringLiteral("date-picker_zh_Hans_light"), AppLanguage::SimplifiedChinese, false);
    // The looks above are taken in Chinese, so English is set again before going on. The answer
    // below also shows that the day picked before these switches, April 15, is kept through them.
    setActiveLanguage(AppLanguage::English);
    w.tap("datePickerOk");
    ASSERT_TRUE(test::waitUntil([&] { return answer->done; }));
    EXPECT_EQ(answer->value, std::optional<QDate>(QDate(2025, 4, 15)));
}

TEST_F(DayTimePickers, ADateOutsideTheBoundsOpensOnTheNearestAndCancelAnswersNothing) {
    PickerWindow w;
    auto later = std::make_shared<PickerAnswer<QDate>>();
    // June 1, 2031 is after the last day, so it is pulled back to December 31, 2030, and that day
    // counts as picked. Waiting for day 31 also shows that the grid has opened on a month long
    // enough to hold it.
    auto flow = keepPicked(w.dialogs->pickDate(QDate(2031, 6, 1), QDate(2025, 1, 1), QDate(2030, 12, 31)), later);
    ASSERT_TRUE(w.shows("datePickerDay-31"));
    EXPECT_EQ(w.text("datePickerTitle"), QStringLiteral("Tue, Dec 31, 2030"));
    w.tap("datePickerCancel");
    ASSERT_TRUE(test::waitUntil([&] { return later->done; }));
    EXPECT_FALSE(later->value.has_value());

    // A first day the rule refuses: nothing is picked and OK waits for a day.
    auto refused = std::make_shared<PickerAnswer<QDate>>();
    // March 2, 2025 is a Sunday, day 7 in Qt's numbering. It lies inside the bounds, so it is not
    // moved to a nearer day; the rule refuses it and the picker opens with no day at all.
    auto second = keepPicked(w.dialogs->pickDate(QDate(2025, 3, 2), QDate(2025, 3, 1), QDate(2025, 3, 31),
                                                 [](const QDate& d) { return d.dayOfWeek() != 7; }),
                             refused);
    ASSERT_TRUE(w.shows("datePickerDay-3"));
    EXPECT_EQ(w.text("datePickerTitle"), QStringLiteral("Select date"));
    EXPECT_FALSE(w.item("datePickerOk")->isEnabled());
    // The point is near the window's corner, outside the dialog, so the click dismisses it. That
    // must finish the task with an empty value just as Cancel does, or the awaiting code would
    // hang.
    w.harness.click(w.harness.root(), QPointF(8, 8));
    ASSERT_TRUE(test::waitUntil([&] { return refused->done; }));
    EXPECT_FALSE(refused->value.has_value()) << "a tap outside answers nothing";
}

// The number's opacity in a grid cell: 1 for a day of the month, 0.35 for a neighbour's, 0.25 when it
// cannot be chosen.
double numberAlpha(QQuickItem* cell) {
    // An opacity is never negative, so -1 makes any comparison with an expected opacity fail when
    // the cell or its number is missing.
    if (!cell)
        return -1;
    // Takes the first child with a text that is not empty. Unlike dayEnabled it needs no day
    // number, so it also works for the cells of neighbouring months, which are named by their full
    // date.
    for (QQuickItem* child : cell->childItems())
        if (child->property("text").isValid() && !child->property("text").toString().isEmpty())
            return child->property("color").value<QColor>().alphaF();
    return -1;
}

TEST_F(DayTimePickers, TheDayGridShowsSixWholeWeeksAndATapAnswersAnyDayInRange) {
    PickerWindow w;
    const auto answer = w.openDayGrid();
    ASSERT_TRUE(w.shows("datePickerDay-12"));
    EXPECT_EQ(w.text("datePickerMonth"), QStringLiteral("Mar 2025"));
    EXPECT_FALSE(w.item("datePickerOk")) << "a tap answers: there is no OK";
    EXPECT_FALSE(w.item("datePickerTitle"));
    // March 2025 begins on a Saturday: the grid opens on February 23 and ends on April 5.
    EXPECT_NEAR(numberAlpha(w.item("datePickerOther-2025-02-23")), 0.35, 0.01);
    EXPECT_NEAR(numberAlpha(w.item("datePickerDay-31")), 1.0, 0.01);
    ASSERT_TRUE(w.item("datePickerOther-2025-04-05"));
    // February 23 to 28 gives 6 days and March 31 more, 37 in all; the 5 left to fill six rows of
    // seven end on April 5.
    EXPECT_FALSE(w.item("datePickerOther-2025-04-06")) << "six rows, 42 days";
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(w.text("datePickerMonth"), QStringLiteral("Mar 2025")) << "English in every language";
    EXPECT_TRUE(dialogText(w.harness).contains(QStringLiteral("Cancel")));
    w.harness.look(QStringLiteral("appt-day-picker_zh_Hans_dark"), AppLanguage::SimplifiedChinese, true);
    w.harness.look(QStringLiteral("appt-day-picker_en_light"), AppLanguage::English, false);
    setActiveLanguage(AppLanguage::English);
    // One tap both picks and closes here. The cell must answer its own date, April 5, and not day
    // 5 of the month on show.
    w.tap("datePickerOther-2025-04-05");
    ASSERT_TRUE(test::waitUntil([&] { return answer->done; }));
    EXPECT_EQ(answer->value, std::optional<QDate>(QDate(2025, 4, 5))) << "a neighbouring month's day answers itself";

    // Two years either side of a year Y: nothing before January of Y - 2 or after December of Y + 2.
    struct Bound {
        QDate current;
        const char* arrow;
        const char* other;
    };
    // One row for each end of the range. In the first or last month the arrow that leads out must
    // be closed while the other stays open, so a picker that closed both would fail too.
    const Bound bounds[] = {{QDate(2023, 1, 10), "datePickerBack", "datePickerForward"},
                            {QDate(2027, 12, 5), "datePickerForward", "datePickerBack"}};
    for (const Bound& b : bounds) {
        auto none = std::make_shared<PickerAnswer<QDate>>();
        auto open = keepPicked(w.dialogs->pickCalendarDate(false, QDate(2023, 1, 1), b.current, QDate(2027, 12, 31)), none);
        ASSERT_TRUE(w.shows("datePickerDay-5"));
        EXPECT_FALSE(w.item(b.arrow)->property("allowed").toBool()) << b.arrow;
        EXPECT_TRUE(w.item(b.other)->property("allowed").toBool()) << b.other;
        if (b.current.year() == 2023) {
            // January 1, 2023 is a Sunday; the row before the bounds is none of the grid.
            EXPECT_NEAR(numberAlpha(w.item("datePickerDay-1")), 1.0, 0.01);
        } else {
            // A neighbour's day that can be chosen is drawn at 0.35; this one is after December
            // 31, 2027 and drops to 0.25, so the two kinds of faint cell can be told apart.
            EXPECT_NEAR(numberAlpha(w.item("datePickerOther-2028-01-01")), 0.25, 0.01) << "past the last day";
            w.tap("datePickerOther-2028-01-01");
        }
        // Cancel has to work after the refused tap. Had that tap answered, the value would hold
        // January 1, 2028 instead of being empty.
        w.tap("datePickerCancel");
        ASSERT_TRUE(test::waitUntil([&] { return none->done; }));
        EXPECT_FALSE(none->value.has_value()) << "Cancel answers nothing, and a day past the bounds did not answer";
    }
}

// QML holds a date as the midnight that starts it in UTC, which a zone west of UTC reads as the day
// before: a tapped day, and the name of a neighbouring month's cell, are still that day in each zone.
TEST_F(DayTimePickers, ATappedDayAnswersItselfInEveryZone) {
    // Two zones west of UTC, UTC itself and one east of it, so that a conversion which slips by a
    // day in either direction shows up.
    for (const char* zone : {"America/New_York", "Pacific/Honolulu", "UTC", "Asia/Taipei"}) {
        SCOPED_TRACE(zone);
        // Set before the window is built and, by order of declaration, restored after it is gone,
        // so the pickers live wholly inside the zone.
        test::ScopedTimeZone inZone(zone);
        PickerWindow w;
        const auto answer = w.openDayGrid();
        ASSERT_TRUE(w.shows("datePickerDay-12"));
        EXPECT_TRUE(w.item("datePickerOther-2025-02-23")) << "the grid opens on Sunday, February 23";
        w.tap("datePickerDay-20");
        ASSERT_TRUE(test::waitUntil([&] { return answer->done; }));
        EXPECT_EQ(answer->value, std::optional<QDate>(QDate(2025, 3, 20)));

        auto range = std::make_shared<PickerAnswer<std::pair<QDate, QDate>>>();
        auto ranged = keepPicked(w.dialogs->pickDateRange(QDate(2020, 1, 1), QDate(2026, 3, 10),
                                                          std::make_pair(QDate(2026, 2, 1), QDate(2026, 2, 2))),
                                 range);
        // The first number in the name is the month's place in the list, counted from 0, and the
        // second is the day: 0-27 is February 27, 2026 and 1-2 is March 2. The taps replace the
        // range it opened with and cross a month's end, where a day's slip would also change the
        // month.
        ASSERT_TRUE(w.shows("dateRangeDay-0-27"));
        w.tap("dateRangeDay-0-27");
        w.tap("dateRangeDay-1-2");
        w.tap("dateRangeApply");
        ASSERT_TRUE(test::waitUntil([&] { return range->done; }));
        EXPECT_EQ(range->value, std::optional(std::make_pair(QDate(2026, 2, 27), QDate(2026, 3, 2))));
    }
}

// The first argument, true, makes whole rows the choice. The answer is the row's Sunday even when
// that is before the first allowed day, so a caller must be ready for a date outside the bounds it
// gave.
TEST_F(DayTimePickers, TheWeekGridAnswersTheSundayOfARowThatTouchesTheBounds) {
    PickerWindow w;
    // January 1, 2025 is a Wednesday: its row begins on December 29, before the first day.
    auto answer = std::make_shared<PickerAnswer<QDate>>();
    auto flow = keepPicked(w.dialogs->pickCalendarDate(true, QDate(2025, 1, 1), QDate(2025, 1, 5), QDate(2025, 12, 31),
                                                       QDate(2025, 1, 8)),
                           answer);
    ASSERT_TRUE(w.shows("datePickerWeek-0"));
    QQuickItem* first = w.item("datePickerWeek-0");
    // The row runs from December 29 to January 4, and only January 1 to 4 are in range. One day
    // inside the bounds is enough to make a row choosable.
    EXPECT_TRUE(first->property("weekEnabled").toBool()) << "a row that partly lies in range can be chosen";
    EXPECT_FALSE(first->property("weekSelected").toBool());
    EXPECT_TRUE(w.item("datePickerWeek-1")->property("weekSelected").toBool()) << "the shown week's Sunday, January 5";
    EXPECT_FALSE(w.item("datePickerBack")->property("allowed").toBool());
    w.harness.look(QStringLiteral("appt-week-picker_en_dark"), AppLanguage::English, true);
    w.harness.look(QStringLiteral("appt-week-picker_zh_Hant_light"), AppLanguage::TraditionalChinese, false);
    setActiveLanguage(AppLanguage::English);
    w.tap("datePickerWeek-0");
    ASSERT_TRUE(test::waitUntil([&] { return answer->done; }));
    // The Sunday comes back as it is, not moved up to January 1.
    EXPECT_EQ(answer->value, std::optional<QDate>(QDate(2024, 12, 29)));
}

TEST_F(DayTimePickers, TheMonthPickerStopsTwoYearsEitherSide) {
    PickerWindow w;
    auto answer = std::make_shared<PickerAnswer<QDate>>();
    // The calendar's bounds in 2025: January 1, 2023 to December 31, 2027; March shown, April today.
    auto flow = keepPicked(w.dialogs->pickMonth(QDate(2023, 1, 1), QDate(2025, 3, 1), QDate(2027, 12, 31),
                                                QDate(2025, 4, 20)),
                           answer);
    ASSERT_TRUE(w.shows("monthPickerMonth-1"));
    EXPECT_EQ(w.text("monthPickerYear"), QStringLiteral("2025"));
    // The shown month and today's month are marked separately, which is why the test gives them
    // different values, March and April.
    EXPECT_TRUE(w.item("monthPickerMonth-3")->property("selected").toBool());
    EXPECT_TRUE(w.item("monthPickerMonth-4")->property("thisMonth").toBool());
    EXPECT_EQ(test::visibleText(w.item("monthPickerMonth-12")), QStringLiteral("Dec"));
    w.harness.look(QStringLiteral("appt-month-picker_zh_Hant_dark"), AppLanguage::TraditionalChinese, true);
    w.harness.look(QStringLiteral("appt-month-picker_en_light"), AppLanguage::English, false);
    setActiveLanguage(AppLanguage::English);
    // Two steps lead from 2025 to 2023; the third goes against the bound and must change nothing.
    for (int step = 0; step < 3; ++step)
        w.tap("monthPickerBack");
    EXPECT_EQ(w.text("monthPickerYear"), QStringLiteral("2023")) << "no year before Y - 2";
    EXPECT_FALSE(w.item("monthPickerBack")->property("allowed").toBool());
    // The marks depend on the year as well as the month, so March and April of 2023 carry neither.
    EXPECT_FALSE(w.item("monthPickerMonth-3")->property("selected").toBool()) << "another year marks nothing";
    EXPECT_FALSE(w.item("monthPickerMonth-4")->property("thisMonth").toBool());
    // The bounds begin on January 1, 2023, so no month of that year is cut off.
    for (int month = 1; month <= 12; ++month)
        EXPECT_TRUE(w.item(QStringLiteral("monthPickerMonth-%1").arg(month).toLatin1().constData())
                        ->property("enabledMonth").toBool()) << month;
    // Four steps lead from 2023 to 2027, and the fifth must have no effect.
    for (int step = 0; step < 5; ++step)
        w.tap("monthPickerForward");
    EXPECT_EQ(w.text("monthPickerYear"), QStringLiteral("2027")) << "no year after Y + 2";
    EXPECT_FALSE(w.item("monthPickerForward")->property("allowed").toBool());
    w.tap("monthPickerMonth-11");
    ASSERT_TRUE(test::waitUntil([&] { return answer->done; }));
    EXPECT_EQ(answer->value, std::optional<QDate>(QDate(2027, 11, 1))) << "the 1st of the month tapped";

    // Bounds inside a year: March 15 to October 1.
    MonthPickerModel months;
    months.setBounds(QDate(2025, 3, 15), QDate(2025, 10, 1));
    months.open(QDate(2025, 6, 1));
    // A month is enabled if any of its days is in range: March counts from the 15th on and October
    // for its 1st alone, while February and November have none. A tap on a refused month reports
    // false.
    EXPECT_FALSE(months.monthEnabled(2));
    EXPECT_TRUE(months.monthEnabled(3));
    EXPECT_TRUE(months.monthEnabled(10));
    EXPECT_FALSE(months.monthEnabled(11));
    EXPECT_FALSE(months.tap(12));
}

TEST_F(DayTimePickers, TheTimePickerOnEachClock) {
    PickerWindow w;
    // One row is one dialog: the clock asked for, the device's own setting, the text at opening,
    // the taps in order, then the text and time expected after them. A null shot takes no picture.
    struct Case {
        KitDialogs::Clock clock;
        bool device24;
        QTime initial;
        const char* shownFirst;
        std::vector<const char*> taps;
        const char* shownLast;
        QTime picked;
        const char* shot;
    };
    // The forced clocks are paired with the opposite device setting to show that they ignore it.
    // An hour tapped on the 12-hour clock keeps the half of the day: 9:30 AM with PM is 21:30, and
    // hour 12 then gives 12:30, not 0:30. For 12:15 PM, AM gives 0:15 and one minute down 0:14.
    // One minute down from 00:00 wraps to 23:59.
    const Case cases[] = {
        {KitDialogs::Clock::Force24Hour, false, QTime(4, 0), "04:00", {"timePickerHour-23", "timePickerMinute-5"}, "23:05",
         QTime(23, 5), "time-picker-24h_en_light"},
        {KitDialogs::Clock::Force12Hour, true, QTime(9, 30), "9:30 AM", {"timePickerPm", "timePickerHour-12"}, "12:30 PM",
         QTime(12, 30), "time-picker-12h_en_light"},
        {KitDialogs::Clock::Force12Hour, false, QTime(12, 15), "12:15 PM", {"timePickerAm", "timePickerMinuteDown"}, "12:14 AM",
         QTime(0, 14), nullptr},
        {KitDialogs::Clock::Device, true, QTime(0, 0), "00:00", {"timePickerMinuteDown"}, "23:59", QTime(23, 59), nullptr},
        {KitDialogs::Clock::Device, false, QTime(18, 45), "6:45 PM", {"timePickerHour-7"}, "7:45 PM", QTime(19, 45), nullptr},
    };
    ClockFormat* clock = ClockFormat::of(*w.harness.view().engine());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownLast);
        // The source is replaced before the picker opens, so the dialog starts with this row's
        // device setting.
        clock->setSource([&] { return c.device24; });
        auto answer = std::make_shared<PickerAnswer<QTime>>();
        auto flow = keepPicked(w.dialogs->pickTime(c.initial, c.clock), answer);
        ASSERT_TRUE(w.shows("timePickerOk"));
        EXPECT_EQ(w.text("timePickerShown"), QString::fromLatin1(c.shownFirst));
        // Derived from the expected text: only the 12-hour rows end in AM or PM. The checks below
        // use it to require exactly one set of controls, since hours 0 and 13 exist only on the
        // other clock.
        const bool twelve = QString::fromLatin1(c.shownFirst).endsWith(QLatin1String("M"));
        EXPECT_EQ(w.item("timePickerAm") != nullptr, twelve) << "AM and PM only on the 12-hour clock";
        EXPECT_EQ(w.item("timePickerHour-0") != nullptr, !twelve) << "hour 0 only on the 24-hour clock";
        EXPECT_EQ(w.item("timePickerHour-13") != nullptr, !twelve);
        for (const char* key : c.taps)
            w.tap(key);
        EXPECT_EQ(w.text("timePickerShown"), QString::fromLatin1(c.shownLast));
        if (c.shot)
            w.harness.shot(QString::fromLatin1(c.shot));
        // The task must finish before the next row, which opens its own dialog in the same window.
        w.tap("timePickerOk");
        ASSERT_TRUE(test::waitUntil([&] { return answer->done; }));
        EXPECT_EQ(answer->value, std::optional<QTime>(c.picked));
    }

    // Chinese words for the halves of the day; cancelling answers nothing.
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    auto cancelled = std::make_shared<PickerAnswer<QTime>>();
    auto flow = keepPicked(w.dialogs->pickTime(QTime(21, 0), KitDialogs::Clock::Force12Hour), cancelled);
    ASSERT_TRUE(w.shows("timePickerOk"));
    EXPECT_EQ(w.text("timePickerShown"), QString::fromUtf8("下午9:00"));
    EXPECT_TRUE(dialogText(w.harness).contains(QString::fromUtf8("上午"))) << dialogText(w.harness).toStdString();
    w.harness.look(QStringLiteral("time-picker-12h_zh_Hans_dark"), AppLanguage::SimplifiedChinese, true);
    w.harness.look(QStringLiteral("time-picker-12h_zh_Hant_light"), AppLanguage::TraditionalChinese, false);
    w.tap("timePickerCancel");
    ASSERT_TRUE(test::waitUntil([&] { return cancelled->done; }));
    EXPECT_FALSE(cancelled->value.has_value());
}

TEST_F(DayTimePickers, TheTimeChipShowsItsLabelOrTheTimeAndReportsOnlyAPick) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Chips.qml")));
    file.open(QIODevice::WriteOnly);
    // The first chip follows the device's clock and stores what it reports as minutes of the day,
    // so one number carries hour and minute. The second has a label and an error mark, and the
    // third uses hour 24, the end of the day, on a forced 12-hour clock.
    file.write(R"(import QtQuick
import Glimmerpad
Column {
    property var picks: []
    spacing: 8
    TimePickerChip { objectName: "opens"; hour: 9; minute: 30; onPicked: (h, m) => parent.picks = parent.picks.concat([h * 60 + m]) }
    TimePickerChip { objectName: "labelled"; hour: 9; minute: 30; label: "Peak start"; hasError: true }
    TimePickerChip { objectName: "evening"; hour: 24; minute: 0; cycle: TimePickerModel.Force12Hour }
}
)");
    // Closing writes out what is still buffered; the engine reads the file by its path straight
    // afterwards.
    file.close();
    QmlHarness harness(QSize(900, 700));
    ClockFormat* clock = ClockFormat::of(*harness.view().engine());
    bool device24 = false;
    // Holds the variable by reference, so the test can flip the device's setting later. The chips
    // learn of a flip through refresh(), which is why it follows each change below.
    clock->setSource([&] { return device24; });
    ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(file.fileName())));
    const auto chipText = [&](const char* chip) { return test::visibleText(harness.findItem(QString::fromLatin1(chip))); };
    EXPECT_EQ(chipText("opens"), QStringLiteral("9:30 AM"));
    EXPECT_EQ(chipText("labelled"), QStringLiteral("Peak start"));
    EXPECT_EQ(chipText("evening"), QStringLiteral("12:00 AM")) << "the day's end reads as midnight";
    // The border is an object of its own behind the property, so it is fetched as a QObject first
    // and its colour is read from that.
    EXPECT_EQ(harness.findItem(QStringLiteral("labelled"))->property("border").value<QObject*>()->property("color").value<QColor>(),
              harness.theme().error());
    EXPECT_GE(harness.findItem(QStringLiteral("opens"))->height(), 48);
    device24 = true;
    clock->refresh();
    EXPECT_EQ(chipText("opens"), QStringLiteral("09:30")) << "the device's 24-hour clock";
    setActiveLanguage(AppLanguage::TraditionalChinese);
    device24 = false;
    clock->refresh();
    EXPECT_EQ(chipText("opens"), QString::fromUtf8("上午9:30"));
    setActiveLanguage(AppLanguage::English);

    // Dismissed: nothing reported; picked: the time the owner then shows.
    harness.click(harness.findItem(QStringLiteral("opens")));
    ASSERT_TRUE(test::waitUntil([&] { return shownItem(harness, QStringLiteral("timePickerCancel")); }));
    harness.click(shownItem(harness, QStringLiteral("timePickerCancel")));
    ASSERT_TRUE(test::waitUntil([&] { return !shownItem(harness, QStringLiteral("timePickerCancel")); }));
    // Lets events still queued run after the dialog has gone, so that a late report would already
    // be in picks when the list is checked for being empty.
    EXPECT_TRUE(test::drainEvents());
    EXPECT_TRUE(harness.root()->property("picks").toList().isEmpty());
    harness.click(harness.findItem(QStringLiteral("opens")));
    ASSERT_TRUE(test::waitUntil([&] { return shownItem(harness, QStringLiteral("timePickerHour-11")); }));
    EXPECT_EQ(shownItem(harness, QStringLiteral("timePickerShown"))->property("text").toString(), QStringLiteral("9:30 AM"))
        << "the picker opens at the chip's time";
    harness.click(shownItem(harness, QStringLiteral("timePickerHour-11")));
    harness.click(shownItem(harness, QStringLiteral("timePickerOk")));
    ASSERT_TRUE(test::waitUntil([&] { return harness.root()->property("picks").toList().size() == 1; }));
    // Only the hour was tapped, so the minute stays at the chip's 30: 11 * 60 + 30 is 690.
    EXPECT_EQ(harness.root()->property("picks").toList().first().toInt(), 11 * 60 + 30);
    EXPECT_EQ(chipText("opens"), QStringLiteral("9:30 AM")) << "the chip keeps no state: the owner redraws it";
}

TEST_F(DayTimePickers, FingersPickADayAndATime) {
    PickerWindow w;
    // One touch screen for the program, as Qt registers it for good.
    static QPointingDevice* const finger = QTest::createTouchDevice();
    const auto touchTap = [&](const char* name) {
        QQuickItem* target = w.item(name);
        ASSERT_TRUE(target) << name;
        // Touches are sent to a point, not to an item, so the layout has to settle before the
        // position is worked out. Otherwise the touch could land where the item used to be.
        QQuickTest::qWaitForPolish(&w.harness.view(), 5000);
        const QPoint at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        // The sequence is a temporary that sends its event when it is destroyed at the end of the
        // statement. Two statements therefore give a press followed by a release, which makes a
        // tap.
        QTest::touchEvent(&w.harness.view(), finger).press(0, at);
        QTest::touchEvent(&w.harness.view(), finger).release(0, at);
    };

    auto day = std::make_shared<PickerAnswer<QDate>>();
    auto first = keepPicked(w.dialogs->pickDate(QDate(2025, 6, 2), QDate(2025, 6, 1), QDate(2025, 6, 30)), day);
    ASSERT_TRUE(w.shows("datePickerDay-18"));
    touchTap("datePickerDay-18");
    EXPECT_EQ(w.text("datePickerTitle"), QStringLiteral("Wed, Jun 18, 2025"));
    touchTap("datePickerOk");
    ASSERT_TRUE(test::waitUntil([&] { return day->done; }));
    EXPECT_EQ(day->value, std::optional<QDate>(QDate(2025, 6, 18)));

    auto time = std::make_shared<PickerAnswer<QTime>>();
    auto second = keepPicked(w.dialogs->pickTime(QTime(8, 0), KitDialogs::Clock::Force12Hour), time);
    ASSERT_TRUE(w.shows("timePickerPm"));
    // From 8:00, PM gives 20:00, hour 3 gives 15:00 in the same half, minute 45 gives 15:45, and
    // one minute up gives 15:46.
    touchTap("timePickerPm");
    touchTap("timePickerHour-3");
    touchTap("timePickerMinute-45");
    touchTap("timePickerMinuteUp");
    EXPECT_EQ(w.text("timePickerShown"), QStringLiteral("3:46 PM"));
    touchTap("timePickerOk");
    ASSERT_TRUE(test::waitUntil([&] { return time->done; }));
    EXPECT_EQ(time->value, std::optional<QTime>(QTime(15, 46)));
}

TEST_F(DayTimePickers, AChipThatGoesTakesItsOpenPickerWithIt) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("GoingChip.qml")));
    file.open(QIODevice::WriteOnly);
    // The chip sits in a Loader so that the test can destroy it by clearing rowShown, as happens
    // when a row leaves a screen while its picker is open.
    file.write(R"(import QtQuick
import Glimmerpad
Item {
    property int picks: 0
    property bool rowShown: true
    Loader {
        active: parent.rowShown
        sourceComponent: TimePickerChip { objectName: "going"; hour: 10; minute: 0; onPicked: (h, m) => picks++ }
    }
}
)");
    file.close();
    QmlHarness harness(QSize(900, 700));
    ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(file.fileName())));
    QQuickItem* chip = test::findVisibleItem(harness.root(), QStringLiteral("going"));
    ASSERT_TRUE(chip);
    harness.click(chip);
    ASSERT_TRUE(test::waitUntil([&] { return shownItem(harness, QStringLiteral("timePickerOk")); }));
    // Turning the Loader off destroys the chip, so the chip pointer must not be used from here on.
    harness.root()->setProperty("rowShown", false);
    ASSERT_TRUE(test::waitUntil([&] { return !shownItem(harness, QStringLiteral("timePickerOk")); }))
        << "the picker goes with its chip";
    // Runs what is left in the queue first, so that the zero below also covers a report arriving
    // after the chip was destroyed.
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(harness.root()->property("picks").toInt(), 0);
}

TEST_F(DayTimePickers, AScreenInQmlGivesTheDayRuleAsAFunction) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("RulePicker.qml")));
    file.open(QIODevice::WriteOnly);
    // Months count from 0 in a JavaScript Date, so month 2 is March and the bounds are March 1 to
    // 31. getDay gives 0 for Sunday, where QDate::dayOfWeek gives 7.
    file.write(R"(import QtQuick
import Glimmerpad
Item {
    DatePickerModel {
        objectName: "model"
        firstDate: new Date(2025, 2, 1)
        lastDate: new Date(2025, 2, 31)
        // Closed on Sundays.
        selectableRule: function(day) { return day.getDay() !== 0 }
    }
}
)");
    file.close();
    QmlHarness harness(QSize(400, 300));
    ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(file.fileName())));
    auto* model = harness.root()->findChild<DatePickerModel*>(QStringLiteral("model"));
    ASSERT_TRUE(model);
    // March 2, 2025 is inside the bounds but a Sunday, so the rule written in QML must already
    // apply when the model is opened from C++.
    model->open(QDate(2025, 3, 2));
    EXPECT_EQ(model->pickedTitle(), QStringLiteral("Select date")) << "a Sunday is not picked";
    EXPECT_FALSE(model->tap(QDate(2025, 3, 9)));
    EXPECT_TRUE(model->tap(QDate(2025, 3, 10)));
    // April 1, 2025 is a Tuesday, which the rule allows, so only the bound can refuse it. The
    // check below shows that a refused tap leaves the earlier pick, March 10, in place.
    EXPECT_FALSE(model->tap(QDate(2025, 4, 1))) << "after the last day";
    EXPECT_EQ(model->picked(), QDate(2025, 3, 10));
}

// The week and month views as staff see them: the week grid's span and closed hours, the month's
// weeks and each day's chips, the bookings of the demonstration store on their days, and the
// calendar's loading placeholder.

#include "app/theme/theme_controller.h"
#include "json_view_of.h"
#include "features/appointment/data/appointment_queries.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/appointment/presentation/calendar_navigation.h"
#include "features/appointment/presentation/month_view_model.h"
#include "features/appointment/presentation/week_view_model.h"
#include "qml_harness.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace glimmerpad;
using namespace glimmerpad::appointment;
using models::Json;

namespace {

// A booking with one service line, whose id is ten times the booking's so the two cannot be
// mistaken for each other. The time is given as HH:MM and the seconds are added here. No end time
// is written: the length is in the line's durationMin.
ApptItemPtr weekBooking(int id, const QDate& day, const char* hhmm, int minutes, const char* name = "Guest",
                     const char* status = "scheduled") {
    const std::string json = R"({"id":)" + std::to_string(id) + R"(,"scheduledAt":")" +
                             day.toString(Qt::ISODate).toStdString() + "T" + hhmm + R"(:00","status":")" + status +
                             R"(","customerName":")" + name + R"(","services":[{"id":)" + std::to_string(id * 10) +
                             R"(,"serviceId":1,"staffId":5,"durationMin":)" + std::to_string(minutes) +
                             R"(,"sortOrder":0,"serviceName":"Cut"}]})";
    return ApptItem::fromDto(AppointmentDto::fromJson(test::jsonView(json)));
}

// Opening and closing are minutes since midnight, the same for weekdays 1 to 7: openEveryDay(600,
// 1140) is 10:00 to 19:00.
booking::StoreHours openEveryDay(int open, int close) {
    std::map<int, booking::DayHours> weekly;
    for (int weekday = 1; weekday <= 7; ++weekday)
        weekly[weekday] = booking::DayHours{open, close};
    return booking::StoreHours(weekly);
}

// Every visible item of that name below `from`, through the visual tree (a Repeater's items are not
// its QObject children), in the order drawn.
QList<QQuickItem*> itemsNamed(QQuickItem* from, const QString& name) {
    // A hidden item ends the search of its whole branch, so closed lists and unused delegates are
    // not counted. A match is still searched for further matches inside it, and a parent comes
    // before its children.
    QList<QQuickItem*> out;
    if (!from || !from->isVisible())
        return out;
    if (from->objectName() == name)
        out << from;
    for (QQuickItem* child : from->childItems())
        out << itemsNamed(child, name);
    return out;
}

// Loads a view file of the module with its view-model.
struct ViewPage {
    test::QmlHarness harness{QSize(1200, 760)};
    bool loaded = false;
    ViewPage(const char* qml, QObject* vm) {
        setActiveLanguage(AppLanguage::English);
        loaded = harness.load(QString::fromLatin1(qml), {{QStringLiteral("vm"), QVariant::fromValue(vm)}});
    }
    ~ViewPage() { setActiveLanguage(AppLanguage::English); }
    // Starts at the window's content item rather than the root object, so it also finds items
    // placed beside the root.
    QStringList textsOf(const QString& name) {
        QStringList out;
        for (QQuickItem* item : itemsNamed(harness.view().contentItem(), name))
            out << test::visibleText(item);
        return out;
    }
    // Four captures cover both themes and the three languages. English is put back at the end
    // because the checks that follow read English text.
    void looks(const QString& name) {
        harness.look(name + QStringLiteral("_en_light"), AppLanguage::English, false);
        harness.look(name + QStringLiteral("_en_dark"), AppLanguage::English, true);
        harness.look(name + QStringLiteral("_zh_Hant_light"), AppLanguage::TraditionalChinese, false);
        harness.look(name + QStringLiteral("_zh_Hans_dark"), AppLanguage::SimplifiedChinese, true);
        setActiveLanguage(AppLanguage::English);
    }
};

// Checks the span calculation by itself first, then the heights, shading and axis labels that the
// view-model derives from it.
TEST(ApptWeekView, TheGridSpansTheWeeksHoursAnHourWiderAndEveryAppointment) {
    const QDate sunday(2026, 3, 1);
    std::vector<QDate> days;
    for (int i = 0; i < 7; ++i)
        days.push_back(sunday.addDays(i));
    // Both limits are minutes since midnight, as the span function returns them.
    struct Case {
        const char* what;
        booking::StoreHours hours;
        std::vector<ApptItemPtr> items;
        int first;
        int last;
    };
    // Opening hours are padded by an hour on each side, bookings are not. With 10:00 to 19:00 the
    // padded span is 540 to 1200, and a 07:30 booking pulls the start to 450. The 21:50 booking
    // starts at 1310 and ends at 1320, yet the grid runs to 1335, since its block takes up at
    // least 25 minutes. The 23:30 one would end at 1530 and is cut at 1440.
    const Case cases[] = {
        {"no hours: 08:00 to 22:00", booking::StoreHours(), {}, 480, 1320},
        {"a 07:30 booking is not padded", openEveryDay(600, 1140), {weekBooking(1, sunday.addDays(2), "07:30", 60)}, 450, 1200},
        {"a short late booking keeps its shortest block", openEveryDay(540, 1260),
         {weekBooking(1, sunday.addDays(3), "21:50", 10)}, 480, 1335},
        {"past midnight stops at 24:00", openEveryDay(540, 1260), {weekBooking(1, sunday, "23:30", 120)}, 480, 1440},
        {"a booking of another week still widens it", openEveryDay(600, 1140),
         {weekBooking(1, sunday.addDays(-3), "06:00", 30)}, 360, 1200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(apptWeekGridSpan(days, c.items, c.hours), std::make_pair(c.first, c.last)) << c.what;
    }

    // Closed all week while the hours load: every column shaded whole, no line without today.
    ApptWeekViewModel vm;
    // The booking lies on February 26, outside the shown week, but its 06:00 start still sets the
    // first minute to 360. The last is 1320 as no hours are given, so the grid is 960 minutes at
    // 1.4 pixels each, 1344 pixels high. The clock stands at March 20, also outside the week.
    vm.show(sunday, {weekBooking(1, sunday.addDays(-3), "06:00", 30)}, booking::StoreHours(),
            QDateTime(QDate(2026, 3, 20), QTime(9, 0)), 30, false);
    EXPECT_DOUBLE_EQ(vm.gridHeight(), (1320 - 360) * 1.4);
    // The top shading measures down from the top of the grid, so a value equal to the grid's
    // height covers the column completely.
    for (const QVariant& day : vm.days())
        EXPECT_DOUBLE_EQ(day.toMap().value(QStringLiteral("closedTop")).toDouble(), vm.gridHeight());
    EXPECT_FALSE(vm.hasNow()) << "no line and no pill without today";
    EXPECT_FALSE(vm.scrollToNowPending());

    // The axis: "8 AM", "30", "9 AM" ... with the first label against the top and the last against the
    // bottom; a grid that runs to midnight reads it as hour 0.
    ApptWeekViewModel late;
    // Without hours the grid starts at 480, and the booking past midnight takes it to 1440. The 30
    // is the step between labels in minutes, and the final false selects the 12-hour clock.
    late.show(sunday, {weekBooking(1, sunday, "23:30", 120)}, booking::StoreHours(), QDateTime(sunday, QTime(12, 0)), 30, false);
    const QVariantList labels = late.axisLabels();
    ASSERT_GE(labels.size(), 3);
    EXPECT_EQ(labels.at(0).toMap().value(QStringLiteral("text")).toString(), QStringLiteral("8 AM"));
    EXPECT_EQ(labels.at(1).toMap().value(QStringLiteral("text")).toString(), QStringLiteral("30"));
    EXPECT_DOUBLE_EQ(labels.first().toMap().value(QStringLiteral("top")).toDouble(), 0);
    EXPECT_EQ(labels.last().toMap().value(QStringLiteral("text")).toString(), QStringLiteral("12 AM"));
    // The last label is lifted by 14 pixels to stay inside the grid: at a height of 1344 its top
    // is 1330 and not 1344.
    EXPECT_DOUBLE_EQ(labels.last().toMap().value(QStringLiteral("top")).toDouble(), late.gridHeight() - 14);
    EXPECT_TRUE(late.hasNow());
    // This reads the first view-model again: its booking widened the span, but must not appear in
    // a column.
    for (int day = 0; day < 7; ++day)
        EXPECT_EQ(vm.blocksOf(day).rowCount(), 0) << "another week's booking is not drawn";
}

TEST(ApptCalendarViews, AClosedHolidayIsShadedWholeWhileItsWeekdayStaysOpen) {
    // Wednesday March 4, 2026 closed for a holiday; every weekday open 10:00 to 19:00.
    std::map<int, booking::DayHours> weekly;
    for (int weekday = 1; weekday <= 7; ++weekday)
        weekly[weekday] = booking::DayHours{600, 1140};
    // The holiday is a single date laid over the weekly hours, so Wednesday itself stays an open
    // weekday.
    const booking::StoreHours hours(weekly, {models::StoreHoliday::closedOn("2026-03-04")});
    ApptWeekViewModel week;
    // The clock is set to noon on the holiday, so the same column must be both closed and today.
    week.show(QDate(2026, 3, 1), {}, hours, QDateTime(QDate(2026, 3, 4), QTime(12, 0)), 30, false);
    const QVariantList days = week.days();
    // Columns count from Sunday, so index 3 is Wednesday the 4th and index 2 is the open Tuesday
    // beside it.
    EXPECT_DOUBLE_EQ(days.at(3).toMap().value(QStringLiteral("closedTop")).toDouble(), week.gridHeight())
        << "the holiday shaded over its whole height";
    EXPECT_DOUBLE_EQ(days.at(2).toMap().value(QStringLiteral("closedTop")).toDouble(), 60 * 1.4)
        << "an open day shaded down to its opening, an hour below the grid's top";
    // The grid runs from 540 to 1200 and is 924 pixels high. Closing at 1140 is 600 minutes down,
    // so the bottom shading begins at 840, which is 924 less the 84 pixels of the padded hour.
    EXPECT_DOUBLE_EQ(days.at(2).toMap().value(QStringLiteral("closedBottom")).toDouble(), week.gridHeight() - 60 * 1.4);
    EXPECT_TRUE(days.at(3).toMap().value(QStringLiteral("today")).toBool());

    ApptMonthViewModel month;
    month.show(QDate(2026, 3, 1), {}, hours, QDate(2026, 3, 4), false);
    // March 2026 begins on a Sunday: the 4th is the fourth cell.
    const QVariantMap holiday = month.cells().at(3).toMap();
    EXPECT_TRUE(holiday.value(QStringLiteral("closed")).toBool());
    EXPECT_TRUE(holiday.value(QStringLiteral("today")).toBool()) << "today keeps its mark on a closed day";
    // The next day is the control: it shows that the closing belongs to one date and does not
    // spread over the week.
    EXPECT_FALSE(month.cells().at(4).toMap().value(QStringLiteral("closed")).toBool());
    EXPECT_FALSE(month.weekdays().at(3).toMap().value(QStringLiteral("closed")).toBool())
        << "the weekday strip reads the weekly hours alone";
}

// Follows one crowded hour from layout to badge to list to the opened booking, comparing each
// stage with the view-model's own list of hidden items.
TEST(ApptWeekView, MoreOverlapsThanLanesShowABadgeWhoseListOpensTheHidden) {
    const QDate sunday(2026, 3, 1);
    std::vector<ApptItemPtr> items;
    // Five bookings share the same hour, so they cannot all have one of the three lanes. The names
    // differ so that drawn and hidden ones can be told apart in the captures.
    for (int i = 0; i < 5; ++i)
        items.push_back(weekBooking(i + 1, sunday.addDays(2), "10:00", 60, i < 3 ? "Lane" : "Behind"));
    // A cancelled booking at the same hour joins the crowd, so the layout has to place it as well.
    items.push_back(weekBooking(9, sunday.addDays(2), "10:00", 60, "Struck", "cancelled"));
    ApptWeekViewModel vm;
    std::int64_t opened = 0;
    vm.setOnOpen([&](const ApptItemPtr& item) { opened = item->appointmentId; });
    // The clock is at 10:30 on Tuesday, the day of the bookings, so the current-time pill has
    // something to show. The last two arguments give 15-minute lines and the 24-hour clock.
    vm.show(sunday, items, openEveryDay(540, 1140), QDateTime(QDate(2026, 3, 3), QTime(10, 30)), 15, true);
    ViewPage page("features/appointment/presentation/widgets/ApptWeekView.qml", &vm);
    ASSERT_TRUE(page.loaded);
    ASSERT_TRUE(page.harness.waitForFrame());
    const auto badges = itemsNamed(page.harness.root(), QStringLiteral("apptWeekOverflow"));
    ASSERT_EQ(badges.size(), 1);
    // Taken from the layout instead of being written as a number, so the badge, the list and the
    // layout have to agree with one another.
    const int hidden = int(vm.layoutOf(2).hiddenItems.size());
    EXPECT_EQ(test::visibleText(badges.first()), QStringLiteral("+%1").arg(hidden));
    EXPECT_EQ(itemsNamed(page.harness.root(), QStringLiteral("apptWeekBlock")).size(), 3) << "three lanes drawn";
    page.harness.click(badges.first());
    ASSERT_TRUE(test::drainEvents());
    // The list is searched for from the content item, because an opened list need not be a child
    // of the view's root.
    QQuickItem* list = test::findVisibleItem(page.harness.view().contentItem(), QStringLiteral("apptWeekHiddenList"));
    ASSERT_TRUE(list);
    const auto entries = itemsNamed(list, QStringLiteral("apptListEntry"));
    ASSERT_EQ(int(entries.size()), hidden);
    EXPECT_TRUE(test::visibleText(entries.first()).startsWith(QStringLiteral("10:00"))) << "the 24-hour clock";
    EXPECT_EQ(test::visibleText(page.harness.findItem(QStringLiteral("apptWeekNowPill"))), QStringLiteral("10:30"));
    page.harness.look(QStringLiteral("appt_week_overflow-list_en_light"), AppLanguage::English, false);
    page.harness.look(QStringLiteral("appt_week_overflow-list_zh_Hant_dark"), AppLanguage::TraditionalChinese, true);
    // The captures leave the language at Traditional Chinese, so English is restored before the
    // test goes on.
    setActiveLanguage(AppLanguage::English);
    page.harness.click(entries.last());
    ASSERT_TRUE(test::drainEvents());
    // The last entry must open the last hidden item, which ties the order of the list to the order
    // of the layout.
    EXPECT_EQ(opened, vm.layoutOf(2).hiddenItems.back()->appointmentId);
    // Hours of 540 to 1140 give a grid from 480 to 1200: 720 / 15 is 48 steps, and so 49 labels.
    EXPECT_EQ(vm.axisLabels().size(), (vm.lastMinute() - vm.firstMinute()) / 15 + 1)
        << "a label per 15-minute line, the last one included";
}

// Checks the cell arithmetic on two months, then the chips of one day, then what taps on the
// badge, a list entry and a day do.
TEST(ApptMonthView, TheMonthFillsWholeWeeksAndADayShowsThreeChipsAndTheRest) {
    struct Shape {
        QDate month;
        int cells;
        int lead;
    };
    // February 2026 begins on a Sunday; March 2025, of 31 days, on a Saturday.
    const Shape shapes[] = {{QDate(2026, 2, 1), 28, 0}, {QDate(2025, 3, 1), 42, 6}};
    ApptMonthViewModel vm;
    for (const Shape& s : shapes) {
        vm.show(s.month, {}, openEveryDay(540, 1080), QDate(2026, 2, 10), false);
        EXPECT_EQ(vm.cells().size(), s.cells);
        int lead = 0;
        // Counts the blanks ahead of the 1st; trailing blanks are covered by the total number of
        // cells.
        while (vm.cells().at(lead).toMap().value(QStringLiteral("empty")).toBool())
            ++lead;
        EXPECT_EQ(lead, s.lead);
    }

    const QDate day(2026, 2, 10);
    std::vector<ApptItemPtr> items;
    // The first booking is the early one and the other three share 13:30, so the first chip is
    // known and one of the four is left over.
    for (int i = 0; i < 4; ++i)
        items.push_back(weekBooking(i + 1, day, i == 0 ? "09:00" : "13:30", 30, i == 0 ? "Mia" : "Noah"));
    items.push_back(weekBooking(9, day.addDays(1), "10:00", 30, "Olive"));
    int opened = 0;
    QDate jumped;
    vm.setOnOpen([&](const ApptItemPtr& item) { opened = int(item->appointmentId); });
    vm.setOnJumpToDay([&](const QDate& d) { jumped = d; });
    // Shown with empty hours, under which no day counts as open. February 2026 has no leading
    // blanks, so the 10th is cell 9.
    vm.show(QDate(2026, 2, 1), items, booking::StoreHours(), day, false);
    const QVariantMap tenth = vm.cells().at(9).toMap();
    EXPECT_EQ(tenth.value(QStringLiteral("chips")).toList().size(), 3);
    EXPECT_EQ(tenth.value(QStringLiteral("hidden")).toInt(), 1);
    EXPECT_EQ(tenth.value(QStringLiteral("chips")).toList().first().toMap().value(QStringLiteral("time")).toString(),
              QStringLiteral("9:00 AM"));
    // dayList takes the index of a cell and not a day of the month.
    EXPECT_EQ(vm.dayList(9).size(), 4) << "the list holds all of the day, not only the rest";
    EXPECT_EQ(vm.cells().at(10).toMap().value(QStringLiteral("hidden")).toInt(), 0);
    EXPECT_TRUE(tenth.value(QStringLiteral("closed")).toBool()) << "no hours yet: every day tinted closed";
    for (const QVariant& label : vm.weekdays())
        EXPECT_TRUE(label.toMap().value(QStringLiteral("closed")).toBool());

    ViewPage page("features/appointment/presentation/widgets/ApptMonthView.qml", &vm);
    ASSERT_TRUE(page.loaded);
    ASSERT_TRUE(page.harness.waitForFrame());
    // Searched inside the cell of the 10th, so a badge in another day could not be taken for this
    // one.
    QQuickItem* more = test::findVisibleItem(page.harness.findItem(QStringLiteral("apptMonthDay-10")), QStringLiteral("apptMonthMore"));
    ASSERT_TRUE(more);
    EXPECT_EQ(test::visibleText(more), QStringLiteral("+1"));
    page.harness.click(more);
    ASSERT_TRUE(test::drainEvents());
    QQuickItem* list = test::findVisibleItem(page.harness.view().contentItem(), QStringLiteral("apptMonthDayList"));
    ASSERT_TRUE(list);
    // The badge lies within the day's cell, which has a tap of its own; an invalid date proves
    // that the jump callback has not run.
    EXPECT_FALSE(jumped.isValid()) << "the badge's tap does not reach the day";
    page.harness.shot(QStringLiteral("appt_month_day-list_en_light"));
    const auto entries = itemsNamed(list, QStringLiteral("apptListEntry"));
    ASSERT_EQ(entries.size(), 4);
    // The three 13:30 bookings tie on time, and the fourth entry is expected to be id 4, so equal
    // times keep the order they were given in.
    page.harness.click(entries.at(3));
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(opened, 4);
    page.harness.click(page.harness.findItem(QStringLiteral("apptMonthDay-11")));
    ASSERT_TRUE(test::drainEvents());
    // Tapping a day hands over its full date, not its number or its cell.
    EXPECT_EQ(jumped, day.addDays(1));
}

// The demonstration store's bookings of this week and this month, read over the in-process primary.
struct DemoCalendar {
    test::ScreenRig rig;
    std::shared_ptr<AppointmentRepository> repository;
    std::unique_ptr<AppointmentQueries> queries;
    // Static because it runs while the rig is being constructed, before the other members exist.
    // The clock takes the real current date, as the test does, with the hour fixed at 08:00.
    static test::ScreenRigOptions options() {
        test::ScreenRigOptions o;
        o.clock = QDateTime(QDate::currentDate(), QTime(8, 0), Qt::LocalTime);
        return o;
    }
    DemoCalendar() : rig(options()) {
        repository = std::make_shared<AppointmentRepository>([c = rig.client] { return c; });
        queries = std::make_unique<AppointmentQueries>(repository, &rig.bus);
    }
    // The second date is the midnight after the last day wanted: a week is asked for as Sunday to
    // Sunday + 7, a month as its 1st to the next month's 1st.
    std::vector<ApptItemPtr> between(const QDate& from, const QDate& to) {
        const QString key = appointmentWindowKey(QDateTime(from, QTime(0, 0), Qt::LocalTime),
                                                 QDateTime(to, QTime(0, 0), Qt::LocalTime));
        // The watch is kept in a local so that it lives through the wait and the reading of the
        // value.
        auto watch = queries->window().watch(key);
        // Waits for a value and for the end of loading, so a list that is still being refreshed is
        // not taken. If the time runs out the expectation fails and an empty list is returned.
        EXPECT_TRUE(test::waitUntil([&] { return queries->window().value(key) && !queries->window().loading(key); }));
        std::vector<ApptItemPtr> items;
        for (const AppointmentDto& dto : queries->window().value(key).value_or(AppointmentList()))
            items.push_back(ApptItem::fromDto(dto));
        return items;
    }
};

// The bookings depend on the date of the run, so no counts or names are written here: expectations
// are worked out from the loaded lists.
TEST(ApptCalendarViews, TheDemonstrationStoresBookingsAppearOnTheirDaysOfTheWeekAndTheMonth) {
    DemoCalendar demo;
    const QDate today = QDate::currentDate();
    const QDate sunday = apptWeekStart(today);
    const std::vector<ApptItemPtr> week = demo.between(sunday, sunday.addDays(7));
    ASSERT_FALSE(week.empty()) << "the demonstration store books this week";

    ApptWeekViewModel weekVm;
    QDate jumped;
    weekVm.setOnJumpToDay([&](const QDate& d) { jumped = d; });
    weekVm.show(sunday, week, openEveryDay(540, 1140), QDateTime(today, QTime(11, 0)), 30, false);
    int drawnBlocks = 0;
    for (int day = 0; day < 7; ++day) {
        // No booking may be lost: in each column the drawn blocks and the hidden items together
        // must equal the bookings dated that day.
        const DayColumnLayout& layout = weekVm.layoutOf(day);
        for (const ApptBlockGeometry& block : layout.blocks)
            EXPECT_EQ(block.item->date, sunday.addDays(day)) << "each block in its own day's column";
        std::size_t ofDay = 0;
        for (const ApptItemPtr& item : week)
            ofDay += item->date == sunday.addDays(day) ? 1 : 0;
        EXPECT_EQ(layout.blocks.size() + layout.hiddenItems.size(), ofDay) << "day " << day;
        drawnBlocks += int(layout.blocks.size());
    }
    EXPECT_TRUE(weekVm.hasNow()) << "this week holds today";

    ViewPage weekPage("features/appointment/presentation/widgets/ApptWeekView.qml", &weekVm);
    ASSERT_TRUE(weekPage.loaded);
    ASSERT_TRUE(weekPage.harness.waitForFrame());
    // The heads are read as drawn, from the first column, so the first must carry Sunday's day of
    // the month.
    const QStringList heads = weekPage.textsOf(QStringLiteral("apptWeekHeadDay"));
    ASSERT_EQ(heads.size(), 7);
    EXPECT_EQ(heads.first(), QString::number(sunday.day()));
    EXPECT_EQ(itemsNamed(weekPage.harness.root(), QStringLiteral("apptWeekBlock")).size(), drawnBlocks);
    const QStringList names = weekPage.textsOf(QStringLiteral("apptBlockName"));
    for (const ApptItemPtr& item : week) {
        // Bookings without a name or with guests are left out, as the check expects the customer's
        // name to stand on the card. Contains is used because a card may show more than the name.
        if (!item->customerName.isEmpty() && item->guests.empty()) {
            EXPECT_TRUE(names.join(QLatin1Char('|')).contains(item->customerName)) << item->customerName.toStdString();
        }
    }
    EXPECT_GT(weekPage.harness.findItem(QStringLiteral("apptWeekGrid"))->property("contentY").toDouble(), 0)
        << "scrolled to the current time";
    // The scroll is a one-time request: once the view has carried it out it is no longer pending,
    // so a later refresh need not pull the user back.
    EXPECT_FALSE(weekVm.scrollToNowPending());
    // The same week again, as a refresh brings it: no row changes and every card stays.
    const auto cardsBefore = itemsNamed(weekPage.harness.root(), QStringLiteral("apptWeekBlock"));
    // Rows made and rows changed are added up per day before the refresh; an equal sum afterwards
    // means that neither happened, as both are counts.
    std::vector<int> made;
    for (int day = 0; day < 7; ++day)
        made.push_back(weekVm.blocksOf(day).rowsMade() + weekVm.blocksOf(day).rowsChanged());
    weekVm.show(sunday, week, openEveryDay(540, 1140), QDateTime(today, QTime(11, 0)), 30, false);
    ASSERT_TRUE(weekPage.harness.waitForFrame());
    for (int day = 0; day < 7; ++day)
        EXPECT_EQ(weekVm.blocksOf(day).rowsMade() + weekVm.blocksOf(day).rowsChanged(), made[std::size_t(day)]) << day;
    // Compares item pointers, so cards that were rebuilt with identical content would fail here.
    EXPECT_EQ(itemsNamed(weekPage.harness.root(), QStringLiteral("apptWeekBlock")), cardsBefore) << "the same card items";
    weekPage.looks(QStringLiteral("appt_week_view"));
    // The axis and the grid scroll as one, whichever is moved.
    QQuickItem* grid = weekPage.harness.findItem(QStringLiteral("apptWeekGrid"));
    QQuickItem* axis = weekPage.harness.findItem(QStringLiteral("apptWeekAxis"));
    // Each side is moved in turn, to a different offset, so the second check cannot pass on what
    // the first one left behind.
    axis->setProperty("contentY", 40.0);
    EXPECT_DOUBLE_EQ(grid->property("contentY").toDouble(), 40.0);
    grid->setProperty("contentY", 90.0);
    EXPECT_DOUBLE_EQ(axis->property("contentY").toDouble(), 90.0);
    // The number in the name counts columns from Sunday, so head 3 must jump to Sunday + 3.
    weekPage.harness.click(weekPage.harness.findItem(QStringLiteral("apptWeekHead-3")));
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(jumped, sunday.addDays(3));

    const QDate first(today.year(), today.month(), 1);
    const std::vector<ApptItemPtr> month = demo.between(first, first.addMonths(1));
    ApptMonthViewModel monthVm;
    monthVm.show(first, month, openEveryDay(540, 1140), today, false);
    // Qt numbers Monday 1 to Sunday 7, so the remainder turns Sunday into 0 blanks and leaves
    // Saturday at 6. The 1st is then in cell lead, and day d in cell lead + d - 1.
    const int lead = first.dayOfWeek() % 7;
    for (const ApptItemPtr& item : month) {
        const QVariantMap cell = monthVm.cells().at(lead + item->date.day() - 1).toMap();
        // Stops the test if the index is off by a day, since the list read next would belong to
        // another date.
        ASSERT_EQ(cell.value(QStringLiteral("date")).toDate(), item->date);
        bool listed = false;
        // Looks through the day's full list and not its chips, because a busy day shows three
        // chips and the rest would be missed.
        for (const QVariant& row : monthVm.dayList(lead + item->date.day() - 1))
            listed = listed || row.toMap().value(QStringLiteral("appointmentId")).toLongLong() == item->appointmentId;
        EXPECT_TRUE(listed) << "appointment " << item->appointmentId << " on its day";
    }
    EXPECT_TRUE(monthVm.cells().at(lead + today.day() - 1).toMap().value(QStringLiteral("today")).toBool());
    ViewPage monthPage("features/appointment/presentation/widgets/ApptMonthView.qml", &monthVm);
    ASSERT_TRUE(monthPage.loaded);
    ASSERT_TRUE(monthPage.harness.waitForFrame());
    EXPECT_EQ(monthPage.textsOf(QStringLiteral("apptMonthWeekday-0")), QStringList{QStringLiteral("Sun")});
    EXPECT_FALSE(monthPage.textsOf(QStringLiteral("apptMonthChip")).isEmpty());
    monthPage.looks(QStringLiteral("appt_month_view"));
}

// Runs the placeholder in a roomy window and a very low one, where sizes taken from the space left
// over would shrink below use.
TEST(ApptCalendarSkeleton, AShortSpaceKeepsAFortyPixelBodyAndTwentyPixelBlocks) {
    for (const int height : {640, 90}) {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("SkeletonPage.qml")));
        file.open(QIODevice::WriteOnly);
        // The skeleton is anchored to fill the page, so the window's height is the space it has to
        // work with.
        file.write("import QtQuick\nimport Glimmerpad\nRectangle { color: Theme.pageBackground\n"
                   "ApptCalendarSkeleton { objectName: \"skeleton\"; anchors.fill: parent } }\n");
        file.close();
        test::QmlHarness harness{QSize(1000, height)};
        ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(file.fileName())));
        ASSERT_TRUE(harness.waitForFrame());
        QQuickItem* body = harness.findItem(QStringLiteral("apptSkeletonBody"));
        ASSERT_TRUE(body);
        // The lower limit is checked at both heights; at 90 pixels the body has to keep it
        // although little room remains.
        EXPECT_GE(body->height(), 40) << height;
        const auto blocks = itemsNamed(harness.root(), QStringLiteral("apptSkeletonBlock"));
        // The counts of blocks and heads do not depend on the height: a short space makes the
        // pieces smaller and does not drop them.
        EXPECT_EQ(blocks.size(), 7);
        for (QQuickItem* block : blocks)
            EXPECT_GE(block->height(), 20);
        EXPECT_EQ(itemsNamed(harness.root(), QStringLiteral("apptSkeletonHead")).size(), 6);
        // Captures are taken for the tall window alone, so the short pass does not write over them
        // under the same names.
        if (height > 100) {
            harness.look(QStringLiteral("appt_calendar_skeleton_en_light"), AppLanguage::English, false);
            harness.look(QStringLiteral("appt_calendar_skeleton_en_dark"), AppLanguage::English, true);
        }
    }
}

} // namespace

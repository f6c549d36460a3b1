// The staff day view drawn as staff see it on a busy day: bookings that overlap in one column keep
// their words clear of each other and of the conflict mark, and every staff column of a wide roster
// can be reached.

#include "features/appointment/presentation/appt_day_view_model.h"
#include "json_view_of.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::appointment;

namespace {

// A Thursday, weekday 4. The store hours further down are keyed by weekday, so a change of this
// date changes which of them count as open.
const QDate kBusyDay(2026, 3, 5);

ApptItemPtr busyDayBooking(int id, const char* hhmm, int minutes, std::int64_t staffId, const char* name) {
    const std::string json = R"({"id":)" + std::to_string(id) + R"(,"scheduledAt":")" + kBusyDay.toString(Qt::ISODate).toStdString() +
                             "T" + hhmm + R"(:00","status":"scheduled","customerName":")" + name +
                             R"(","services":[{"id":)" + std::to_string(id * 10) + R"(,"serviceId":1,"staffId":)" +
                             std::to_string(staffId) + R"(,"durationMin":)" + std::to_string(minutes) +
                             R"(,"sortOrder":0,"serviceName":"Gel Manicure"}]})";
    return ApptItem::fromDto(AppointmentDto::fromJson(test::jsonView(json)));
}

// Collects matches depth first, a parent before its children. An item that is not visible ends the
// search of its whole branch, and a null start gives an empty list. A match does not stop the
// descent, so nested items of the same name are found too.
QList<QQuickItem*> dayItemsNamed(QQuickItem* from, const QString& name) {
    QList<QQuickItem*> out;
    if (!from || !from->isVisible())
        return out;
    if (from->objectName() == name)
        out << from;
    for (QQuickItem* child : from->childItems())
        out << dayItemsNamed(child, name);
    return out;
}

// Where a text's words start and end, in the window: its item less its padding.
QRectF wordsRectOf(QQuickItem* text) {
    // With a width of 100, a left padding of 20 and a right padding of 4, the words get 76
    // starting at 20. The result is in scene coordinates, so texts and marks from different cards
    // can be compared directly.
    const double left = text->property("leftPadding").toDouble();
    const double right = text->property("rightPadding").toDouble();
    return text->mapRectToScene(QRectF(left, 0, text->width() - left - right, text->height()));
}

// The day view over a view model filled before the QML loads. The model is declared ahead of the
// harness and so is destroyed after it, because the QML holds a plain pointer to it.
struct BusyDayPage {
    ApptDayViewModel vm{{}};
    test::QmlHarness harness{QSize(1224, 760)};
    bool loaded = false;
    explicit BusyDayPage(ApptDayInputs inputs) {
        setActiveLanguage(AppLanguage::English);
        vm.show(std::move(inputs));
        loaded = harness.load(QStringLiteral("features/appointment/presentation/widgets/ApptStaffDayView.qml"),
                              {{QStringLiteral("vm"), QVariant::fromValue(&vm)}}) &&
                 harness.waitForFrame();
        // The root exists only after a successful load. It is then given the full window size, and
        // the second wait for a frame lets the layout settle before a test measures anything.
        if (loaded)
            harness.root()->setSize(QSizeF(1224, 760));
        loaded = loaded && harness.waitForFrame();
    }
    ~BusyDayPage() { setActiveLanguage(AppLanguage::English); }
};

// Six staff columns and three bookings. The clock is fixed at nine in the morning of the day
// before, so the whole day lies ahead whenever the test runs.
ApptDayInputs busyDayInputs() {
    ApptDayInputs in;
    in.day = kBusyDay;
    in.now = QDateTime(kBusyDay.addDays(-1), QTime(9, 0));
    const char* names[] = {"Grace Lin", "Owen Hart", "Mia Stone", "Leo Park", "Ava Reed", "Noah Bell"};
    // Staff ids run from 1 to 6 while the loop counts from 0, so the last column, index 5, belongs
    // to staff member 6. The third field is the first letter of the name.
    for (int i = 0; i < 6; ++i)
        in.columns.push_back({i + 1, QString::fromLatin1(names[i]), QString::fromLatin1(names[i]).left(1)});
    // Two bookings of Grace overlap: a clash, laid out in two lanes.
    in.items = {busyDayBooking(1, "10:00", 60, 1, "Benjamin Harper"), busyDayBooking(2, "10:30", 60, 1, "Harper Quennell"),
                busyDayBooking(3, "11:00", 45, 6, "Olivia Marchbank")};
    return in;
}

} // namespace

// Bookings 1 (10:00 to 11:00) and 2 (10:30 to 11:30) share half an hour in one column. The test
// measures where their words and marks land in the scene and compares the rectangles.
TEST(ApptStaffDayView, OverlappingBookingsKeepTheirWordsClearOfEachOtherAndOfTheConflictMark) {
    BusyDayPage page(busyDayInputs());
    ASSERT_TRUE(page.loaded);
    QQuickItem* grid = page.harness.findItem(QStringLiteral("apptDayGrid"));
    ASSERT_TRUE(grid);
    QList<QQuickItem*> cards;
    // Booking 3 is alone in the last column and has no clash, so it is left out. That leaves the
    // two overlapping cards.
    for (QQuickItem* card : dayItemsNamed(grid, QStringLiteral("apptBlockCard")))
        if (card->property("appointmentId").toInt() != 3)
            cards << card;
    // Both cards are indexed below, so any other count has to end the test here.
    ASSERT_EQ(cards.size(), 2);
    // The items need not come in the order seen on screen. Sorted by x, the card of the left lane
    // comes first, and the one that covers its right part second.
    std::sort(cards.begin(), cards.end(), [](QQuickItem* a, QQuickItem* b) { return a->x() < b->x(); });
    QQuickItem* under = cards[0];
    QQuickItem* over = cards[1];
    const QRectF overRect = over->mapRectToScene(QRectF(0, 0, over->width(), over->height()));

    for (QQuickItem* card : cards) {
        SCOPED_TRACE(card->property("people").toString().toStdString());
        QQuickItem* name = test::findVisibleItem(card, QStringLiteral("apptBlockName"));
        QQuickItem* time = test::findVisibleItem(card, QStringLiteral("apptBlockTime"));
        QQuickItem* mark = test::findVisibleItem(card, QStringLiteral("apptBlockConflict"));
        ASSERT_TRUE(name && time && mark) << "a clash shows its mark on both";
        const QRectF markRect = mark->mapRectToScene(QRectF(0, 0, mark->width(), mark->height()));
        // Compares the left edge of the words and not of the text item, since the item may reach
        // under the mark as long as its padding keeps the words clear.
        EXPECT_GE(wordsRectOf(time).left(), markRect.right()) << "the mark sits before the time, not over it";
        // Rectangles that only share an edge do not intersect in Qt, so words that begin exactly
        // where the mark ends still pass.
        EXPECT_FALSE(wordsRectOf(name).intersects(markRect)) << "nor over the name";
        // Only the left card has a neighbour lying over it, so only its words must stop at the
        // other card's edge. The half unit allows for rounding in the layout.
        if (card == under) {
            EXPECT_LE(wordsRectOf(name).right(), overRect.left() + 0.5) << "the name ends where the later booking begins";
            EXPECT_LE(wordsRectOf(time).right(), overRect.left() + 0.5);
        }
        // Without a lower limit the checks above could be met by squeezing the name down to
        // nothing.
        EXPECT_GT(wordsRectOf(name).width(), 60) << "enough of the name to read";
    }
    // The pictures come last because they are taken in other languages, while the measurements
    // above are made in English.
    page.harness.look(QStringLiteral("appt_day_overlaps_en_light"), AppLanguage::English, false);
    page.harness.look(QStringLiteral("appt_day_overlaps_zh_Hant_light"), AppLanguage::TraditionalChinese, false);
    page.harness.look(QStringLiteral("appt_day_overlaps_zh_Hans_light"), AppLanguage::SimplifiedChinese, false);
}

TEST(ApptStaffDayView, TheSixthColumnIsReachedThroughTheColumnsBar) {
    BusyDayPage page(busyDayInputs());
    ASSERT_TRUE(page.loaded);
    QQuickItem* grid = page.harness.findItem(QStringLiteral("apptDayGrid"));
    QQuickItem* bar = page.harness.findItem(QStringLiteral("apptDayColumnsBar"));
    QQuickItem* sixth = page.harness.findItem(QStringLiteral("apptStaffHead_5"));
    ASSERT_TRUE(grid && bar && sixth);
    // Measures afresh at each call, so one lambda serves before and after the scroll. It compares
    // left and right edges only, with half a unit of tolerance on either side.
    const auto inView = [&] {
        const QRectF head = sixth->mapRectToScene(QRectF(0, 0, sixth->width(), sixth->height()));
        const QRectF shown = grid->mapRectToScene(QRectF(0, 0, grid->width(), grid->height()));
        return head.left() >= shown.left() - 0.5 && head.right() <= shown.right() + 0.5;
    };
    // The rest of the test means something only if the columns do not all fit, so that is checked
    // first.
    EXPECT_GT(page.vm.gridWidth(), grid->width()) << "six columns are wider than the grid";
    EXPECT_FALSE(inView()) << "the sixth column starts cut at the right edge";

    // The bar shows before anyone touches the grid, and moving it brings the last column in whole.
    QQuickItem* handle = bar->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(handle);
    EXPECT_TRUE(bar->isVisible());
    // A scroll bar can be visible while its handle is faded out completely, so the opacity is
    // checked apart from the visibility.
    EXPECT_GT(handle->opacity(), 0.0) << "the bar is drawn without a touch";
    // Position and size are fractions of the whole content, so the furthest position is one minus
    // the size: a bar of size 0.8 can move to 0.2 at most.
    bar->setProperty("position", 1.0 - bar->property("size").toDouble());
    ASSERT_TRUE(page.harness.waitForFrame());
    EXPECT_TRUE(inView()) << "the heads follow the grid to its last column";
    page.harness.look(QStringLiteral("appt_day_sixth_column_en_light"), AppLanguage::English, false);
}

// Checks the shading in two steps: first the function that computes the bands, over a table of
// store hours and shifts, then the columns of a loaded page on a closed day.
TEST(ApptStaffDayView, StaffColumnsShadeTheHoursAndDaysTheStoreIsClosed) {
    // A Thursday on a grid from 08:00 to 22:00.
    const int first = 480;
    const int last = 1320;
    // The map is keyed by weekday. An entry under 4 opens the store on the tested Thursday; a map
    // with only key 1 leaves that day closed.
    const auto hoursOf = [](std::map<int, booking::DayHours> weekly) { return booking::StoreHours(std::move(weekly)); };
    staff::StaffScheduleBundle working;
    working.staffId = 1;
    for (int weekday = 1; weekday <= 7; ++weekday)
        working.shifts.push_back({std::nullopt, weekday, 9 * 60, 20 * 60, std::nullopt});
    // A copy, so that shortening its shifts to end at 17:00 leaves the nine-to-eight schedule as
    // it was.
    staff::StaffScheduleBundle dayShift = working;
    for (auto& shift : dayShift.shifts)
        shift.endMinute = 17 * 60;
    // A null schedule stands for a technician whose shifts have not been read. The bands are
    // written as minutes of the day and turned into heights in the loop below.
    struct Case {
        const char* what;
        const staff::StaffScheduleBundle* schedule;
        booking::StoreHours hours;
        std::vector<std::pair<int, int>> bands; // minutes
    };
    // In the first row the shift leaves 480 to 540 and 1200 to 1320 uncovered, and the store is
    // closed from 480 to 600 and 1140 to 1320. The closed hours contain the gaps of the shift, so
    // two bands are expected and not four.
    const Case cases[] = {
        {"open ten to seven, on shift nine to eight", &working, hoursOf({{4, {600, 1140}}}), {{480, 600}, {1140, 1320}}},
        {"closed that weekday, on shift all the same", &working, hoursOf({{1, {600, 1140}}}), {{480, 1320}}},
        {"closed, no schedule read", nullptr, hoursOf({{1, {600, 1140}}}), {{480, 1320}}},
        {"open, no schedule read", nullptr, hoursOf({{4, {540, 1260}}}), {{480, 540}, {1260, 1320}}},
        {"hours not read yet: only the shift", &dayShift, booking::StoreHours(), {{480, 540}, {1020, 1320}}},
        {"nothing read yet", nullptr, booking::StoreHours(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QVariantList bands = apptStaffShading(c.schedule, c.hours, kBusyDay, first, last);
        // The loop indexes the expected bands by the position of the actual ones, so the counts
        // must agree first.
        ASSERT_EQ(bands.size(), qsizetype(c.bands.size()));
        for (qsizetype i = 0; i < bands.size(); ++i) {
            const QVariantMap band = bands[i].toMap();
            // Each minute takes 1.4 units of height, counted from the first hour of the grid. In
            // the first row the second band starts at (1140 - 480) * 1.4 = 924 and is 180 * 1.4 =
            // 252 high.
            EXPECT_NEAR(band.value(QStringLiteral("top")).toDouble(), (c.bands[std::size_t(i)].first - first) * 1.4, 1e-9);
            EXPECT_NEAR(band.value(QStringLiteral("height")).toDouble(),
                        (c.bands[std::size_t(i)].second - c.bands[std::size_t(i)].first) * 1.4, 1e-9);
            // Closed hours and hours off shift are plain shading; the time-off flag has to stay
            // unset for both.
            EXPECT_FALSE(band.value(QStringLiteral("timeOff")).toBool());
        }
    }

    // Drawn: every staff column of a closed day is shaded over its whole height.
    ApptDayInputs closed = busyDayInputs();
    // Only weekday 1 has hours, so the Thursday shown is closed although bookings stand on it.
    closed.storeHours = hoursOf({{1, {540, 1200}}});
    BusyDayPage page(std::move(closed));
    ASSERT_TRUE(page.loaded);
    for (int c = 0; c < page.vm.columns()->rowCount(); ++c) {
        const QVariantList shading = page.vm.columns()->row(c).value(QStringLiteral("shading")).toList();
        // A single band is required, so a closed day split into several pieces fails even if
        // together they cover the column.
        ASSERT_EQ(shading.size(), 1) << "column " << c;
        EXPECT_NEAR(shading[0].toMap().value(QStringLiteral("height")).toDouble(), page.vm.gridHeight(), 1e-9);
    }
    page.harness.look(QStringLiteral("appt_day_closed_en_light"), AppLanguage::English, false);
    page.harness.look(QStringLiteral("appt_day_closed_zh_Hant_light"), AppLanguage::TraditionalChinese, false);
    page.harness.look(QStringLiteral("appt_day_closed_zh_Hans_light"), AppLanguage::SimplifiedChinese, false);
}

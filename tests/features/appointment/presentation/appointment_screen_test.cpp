// The appointment book's state over the in-process primary with the demonstration store: the
// 5-second refresh of the day view, the status filter, the on-shift staff selection of each newly
// shown day, the calendar focus, the day view's geometry and taps, and the block card's chips.

#include "features/appointment/data/appointment_queries.h"
#include "json_view_of.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/appointment/presentation/appointment_screen_view_model.h"
#include "features/appointment/presentation/appt_block_card.h"
#include "features/appointment/presentation/appt_day_view_model.h"
#include "features/staff/data/staff_dto.h"
#include "features/staff/data/staff_schedule_repository.h"
#include "held_transport.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/ui/app_toast.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace glimmerpad;
using namespace glimmerpad::appointment;
using namespace std::chrono_literals;
using models::Json;

namespace {

// Counts the appointment reads on their way to the primary.
class ApptReadCounter : public network::HttpTransport {
public:
    explicit ApptReadCounter(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    // Held by shared pointer, so the counter can be read through a const fixture and a copy of the
    // pointer would outlast the transport.
    std::shared_ptr<int> reads = std::make_shared<int>(0);
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // The local copy lives in the coroutine frame, so the inner transport stays alive while
        // the reply is awaited, even if this object is destroyed in the meantime.
        const auto inner = inner_;
        // Counted before the request is passed on, so a read that is later held back still counts
        // at once. The path must match exactly: a GET of a longer path below it, or a POST to the
        // same path, leaves the count alone.
        if (request.method == "GET" && request.path == "/api/appointments")
            ++*reads;
        co_return co_await inner->send(request);
    }

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

QDateTime at(const QDate& day, int hour, int minute = 0) { return QDateTime(day, QTime(hour, minute), Qt::LocalTime); }

// Fills in what these tests need of a member; the remaining fields keep their defaults.
staff::StaffDto staffMember(std::int64_t id, const char* name) {
    staff::StaffDto s;
    s.id = id;
    s.name = QString::fromUtf8(name);
    s.isActive = true;
    return s;
}

// Wires one appointment screen to the in-process primary and records what the screen asks to open.
// Member order matters: front and held come before rig because the options given to rig's
// constructor write to them by reference, and queries comes after rig because it keeps the address
// of rig's bus. The ports point back into the fixture, so a view model must be destroyed before
// it, which declaring the fixture first ensures.
struct ScreenFixture {
    std::shared_ptr<ApptReadCounter> front;
    std::shared_ptr<test::HeldTransport> held;
    test::ScreenRig rig;
    std::shared_ptr<AppointmentRepository> repository;
    std::unique_ptr<AppointmentQueries> queries;
    AppointmentFocusNotifier focus;
    AppToast toast{nullptr};
    std::vector<staff::StaffScheduleBundle> bundles;
    std::vector<staff::StaffDto> roster;
    std::vector<BookingModalRequest> bookings;
    std::vector<ApptDetailRequest> details;

    static test::ScreenRigOptions options(std::shared_ptr<ApptReadCounter>& front, std::shared_ptr<test::HeldTransport>& held) {
        test::ScreenRigOptions o;
        o.clock = at(QDate::currentDate(), 8);
        // A request passes the counter first, then the holder, then the in-process primary. With
        // this order a test can see that a read was sent while its answer is still held.
        o.wrap = [&front, &held](std::shared_ptr<network::InProcessTransport> inner) {
            held = std::make_shared<test::HeldTransport>(inner);
            front = std::make_shared<ApptReadCounter>(held);
            return std::shared_ptr<network::HttpTransport>(front);
        };
        return o;
    }
    ScreenFixture() : rig(options(front, held)) {
        toast.attachHost();
        repository = std::make_shared<AppointmentRepository>([c = rig.client] { return c; });
        queries = std::make_unique<AppointmentQueries>(repository, &rig.bus);
    }
    // The roster and schedules lambdas read the fixture's vectors when they are called, so a test
    // may fill or change them before the screen asks. Callers may also replace single ports on the
    // returned copy before building a view model.
    AppointmentScreenPorts ports() {
        AppointmentScreenPorts p;
        p.screen = rig.services();
        p.screen.toast = &toast;
        p.queries = queries.get();
        p.focus = &focus;
        p.roster = [this] { return test::ready(roster); };
        // The requested key is ignored: every bundle is handed over, whichever staff the screen
        // names.
        p.schedules = [this](QString) { return test::ready(bundles); };
        p.storeHours = []() -> QCoro::Task<booking::StoreHours> { co_return booking::StoreHours{}; };
        p.slotMinutes = [] { return 30; };
        p.use24h = [] { return false; };
        // Requests for the booking form and the detail are stored instead of shown, and the
        // finished task lets the caller carry on at once.
        p.openBooking = [this](BookingModalRequest r) {
            bookings.push_back(std::move(r));
            return test::ready();
        };
        p.openDetail = [this](ApptDetailRequest r) {
            details.push_back(r);
            return test::ready();
        };
        return p;
    }
    // Builds the screen and returns it once it has left its loading face and the queued events
    // have run, so tests start from a settled state. A test that holds back the staff or schedule
    // reads can't use it, because the wait for the view would run out.
    std::unique_ptr<AppointmentScreenViewModel> open(std::optional<QDateTime> day = std::nullopt) {
        auto vm = std::make_unique<AppointmentScreenViewModel>(ports(), day);
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(test::waitUntil([&] { return vm->body() == QStringLiteral("view"); }));
        EXPECT_TRUE(test::drainEvents());
        return vm;
    }
    int reads() const { return *front->reads; }
};

// Every people text on the day view's cards.
QStringList cardPeople(const ApptDayViewModel& day) {
    QStringList out;
    for (int c = 0; c < day.columns()->rowCount(); ++c) {
        // Each column row carries its cards as a nested model, stored in the variant as a plain
        // QObject pointer, hence the cast back to the row model.
        auto* blocks = qobject_cast<ApptRowsModel*>(day.columns()->row(c).value(QStringLiteral("blocks")).value<QObject*>());
        for (int b = 0; b < blocks->rowCount(); ++b)
            out << blocks->row(b).value(QStringLiteral("people")).toString();
    }
    return out;
}

// The given bundles, answered once the primary's own bulk read of the key's staff came back.
QCoro::Task<std::vector<staff::StaffScheduleBundle>> bundlesAfterARead(std::shared_ptr<network::ApiClient> client, QString key,
                                                                       std::vector<staff::StaffScheduleBundle> bundles) {
    // The parameters are taken by value because the coroutine suspends below and may outlive the
    // caller's arguments. The key is a comma-separated list of ids; empty parts are skipped, so an
    // empty key gives no ids.
    std::vector<std::int64_t> ids;
    for (const QString& id : key.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.push_back(id.toLongLong());
    // The reply is thrown away: the read is made so that a held transport can delay it, while the
    // returned bundles stay under the test's control. The temporary repository lives to the end of
    // the full expression and so survives the suspension.
    co_await staff::StaffScheduleRepository(std::move(client)).getBulk(std::move(ids));
    co_return bundles;
}

// The column is the position in the drawn order, not a staff id, and must be below the model's row
// count.
ApptRowsModel* blocksOf(const ApptDayViewModel& day, int column) {
    return qobject_cast<ApptRowsModel*>(day.columns()->row(column).value(QStringLiteral("blocks")).value<QObject*>());
}

} // namespace

TEST(AppointmentScreen, TheDayViewReReadsEveryFiveSecondsButNeverWhileLoadingOrInTheWeekView) {
    ScreenFixture f;
    auto vm = f.open();
    const int opened = f.reads();
    EXPECT_EQ(opened, 3) << "the day, the day before and the day after";
    // With made set, this sums how many card rows the models have created or changed so far;
    // without it, the cards present now. Comparing the first sum before and after a read shows
    // whether the read touched a card.
    const auto cardRows = [&](bool made) {
        int n = 0;
        for (int c = 0; c < vm->dayView()->columns()->rowCount(); ++c)
            n += made ? blocksOf(*vm->dayView(), c)->rowsMade() + blocksOf(*vm->dayView(), c)->rowsChanged()
                      : blocksOf(*vm->dayView(), c)->rowCount();
        return n;
    };
    // Without a card on the day, the later check that no card was remade would hold for an empty
    // view too.
    ASSERT_GT(cardRows(false), 0);
    const int made = cardRows(true);

    // The primary is slow: the next tick comes while the read still runs, and sends nothing more.
    f.held->hold = [](const network::ApiRequest& r) { return r.path == "/api/appointments"; };
    // The tick reads just the shown day, so the count rises by one and not by the three of the
    // opening. The read is held, so the window still reports the range as loading when the second
    // tick comes, and that tick is skipped.
    f.rig.timers.advance(5s);
    EXPECT_EQ(f.reads(), opened + 1);
    f.rig.timers.advance(5s);
    EXPECT_EQ(f.reads(), opened + 1);
    EXPECT_EQ(vm->body(), QStringLiteral("view")) << "the shown day stays while it reloads";
    // The hold is lifted before the release, so that the reads of the following ticks pass
    // straight through.
    f.held->hold = {};
    f.held->release();
    // The next tick sends a read only when the range is no longer loading, so the test has to wait
    // for that flag before it advances the timers.
    ASSERT_TRUE(test::waitUntil([&] { return !f.queries->window().loading(vm->rangeKey()); }));
    f.rig.timers.advance(5s);
    EXPECT_EQ(f.reads(), opened + 2);
    ASSERT_TRUE(test::waitUntil([&] { return !f.queries->window().loading(vm->rangeKey()); }));
    EXPECT_EQ(cardRows(true), made) << "the same day read again makes and changes no card";

    vm->switchView(int(CalView::week));
    ASSERT_TRUE(test::waitUntil([&] { return vm->body() == QStringLiteral("view"); }));
    // Taken after the week is shown, so the reads made by switching are part of the baseline. The
    // 30 seconds that follow would hold six refreshes of the day view.
    const int weekly = f.reads();
    f.rig.timers.advance(30s);
    EXPECT_EQ(f.reads(), weekly) << "the week view has no refresh";

    vm->switchView(int(CalView::day));
    ASSERT_TRUE(test::waitUntil([&] { return vm->body() == QStringLiteral("view"); }));
    // Lets work still queued by the switch run first, so its reads fall into the baseline and not
    // into the count after the tick.
    ASSERT_TRUE(test::drainEvents());
    const int daily = f.reads();
    f.rig.timers.advance(5s);
    EXPECT_EQ(f.reads(), daily + 1) << "back in the day view the refresh runs again";
}

TEST(AppointmentScreen, CancelledBookingsShowOnlyUnderTheirOwnFilter) {
    ScreenFixture f;
    auto vm = f.open();
    // A copy of the list as it was before the cancellation; its size is the reference for the
    // checks below.
    const auto items = vm->filteredItems();
    ASSERT_FALSE(items.empty()) << "the demonstration store books today";
    const std::int64_t cancelledId = items.front()->appointmentId;
    // The change goes through the repository and not through the view model, so the screen has to
    // learn of it from the bus shared with the queries.
    test::waitFor(f.repository->updateStatus(cancelledId, QStringLiteral("cancelled"), QStringLiteral("Asked to")));
    // Waits for both the end of loading and the new size, so a list from before the re-read isn't
    // accepted. The size drops by exactly one, which relies on the chosen appointment giving a
    // single item.
    ASSERT_TRUE(test::waitUntil([&] {
        return !f.queries->window().loading(vm->rangeKey()) && vm->filteredItems().size() == items.size() - 1;
    })) << "the reply names the appointments: the screen reads the day again";
    for (const ApptItemPtr& item : vm->filteredItems())
        EXPECT_NE(item->status, ApptStatus::cancelled);

    vm->chooseStatus(QStringLiteral("cancelled"));
    ASSERT_FALSE(vm->filteredItems().empty());
    bool sawIt = false;
    for (const ApptItemPtr& item : vm->filteredItems()) {
        EXPECT_EQ(item->status, ApptStatus::cancelled);
        sawIt = sawIt || item->appointmentId == cancelledId;
    }
    EXPECT_TRUE(sawIt);
    EXPECT_FALSE(cardPeople(*vm->dayView()).isEmpty()) << "the day view draws the cancelled ones now";

    // An invalid variant clears the filter. The count stays one below the original, because the
    // cancelled booking is hidden again when no status is chosen.
    vm->chooseStatus(QVariant());
    EXPECT_EQ(vm->filteredItems().size(), items.size() - 1);
}

TEST(AppointmentScreen, EachNewlyShownDayStartsWithTheStaffOnShiftOnce) {
    ScreenFixture f;
    // A day past the demonstration store's bookings, so only the schedules decide.
    const QDate far = QDate::currentDate().addDays(40);
    f.roster = {staffMember(801, "Ana Shift"), staffMember(802, "Bo Free"), staffMember(803, "Cy Shift")};
    // The two members on shift work 540 to 1020 minutes after midnight on all seven weekdays, so
    // the result doesn't depend on which weekday lies 40 days ahead. Member 802 still gets a
    // bundle, but one without shifts.
    for (std::int64_t id : {801, 802, 803}) {
        staff::StaffScheduleBundle b;
        b.staffId = id;
        if (id != 802)
            for (int weekday = 1; weekday <= 7; ++weekday)
                b.shifts.push_back({std::nullopt, weekday, 9 * 60, 17 * 60, std::nullopt});
        f.bundles.push_back(b);
    }
    auto vm = f.open(at(far, 0));
    ASSERT_TRUE(test::waitUntil([&] { return vm->selectedStaffIds().size() == 2; }));
    EXPECT_EQ(vm->selectedStaffIds(), (QVariantList{qint64(801), qint64(803)}));
    ASSERT_EQ(vm->dayView()->visibleStaff().size(), 2u);

    // The user widens the selection; rebuilding the same day keeps it.
    vm->toggleStaff(802);
    // Forces a rebuild of the same day. If the on-shift selection were applied on each rebuild,
    // the count would fall back from three to two here.
    vm->settingsChanged();
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(vm->selectedStaffIds().size(), 3);

    // The next day starts on shift again.
    vm->next();
    // The selection had three members, so reaching two shows that the new day was given its own
    // selection instead of inheriting the widened one.
    ASSERT_TRUE(test::waitUntil([&] { return vm->selectedStaffIds().size() == 2; }));
    EXPECT_EQ(vm->selectedStaffIds(), (QVariantList{qint64(801), qint64(803)}));

    // Nobody on shift: nobody is hidden.
    for (auto& b : f.bundles)
        b.shifts.clear();
    // A second screen is opened because the schedules port hands out the bundles as they are when
    // asked; the first screen was built while there were still shifts.
    auto empty = f.open(at(far, 0));
    const bool widened = test::waitUntil([&] { return empty->selectedStaffIds().size() >= 3; });
    ASSERT_TRUE(widened) << empty->selectedStaffIds().size() << " of " << empty->staffColumns().size();
    // Compared with the number of staff columns and not with a fixed three, so the check says that
    // nothing is hidden, however many columns there are.
    EXPECT_EQ(empty->dayView()->visibleStaff().size(), empty->staffColumns().size());
}

TEST(AppointmentScreen, AMemberBookedOnTheShownDayJoinsTheColumnsOnceAndStaysHiddenWhenHiddenAgain) {
    ScreenFixture f;
    // The store's own staff, all on shift but the last, on a day past the demonstration's bookings.
    const QDate far = QDate::currentDate().addDays(40);
    // The primary's real members are used instead of invented ones because a booking that names
    // one of them is written to the store further down.
    f.roster = test::waitFor(staff::fetchActiveStaff(f.rig.client));
    // One member is left without shifts, so a second is needed to be on shift. With nobody on
    // shift the screen would select everyone, and the absent member would never start out hidden.
    ASSERT_GE(f.roster.size(), 2u);
    const std::int64_t owen = f.roster.back().id;
    for (const staff::StaffDto& member : f.roster) {
        staff::StaffScheduleBundle b;
        b.staffId = member.id;
        if (member.id != owen)
            for (int weekday = 1; weekday <= 7; ++weekday)
                b.shifts.push_back({std::nullopt, weekday, 9 * 60, 17 * 60, std::nullopt});
        f.bundles.push_back(b);
    }
    auto vm = f.open(at(far, 0));
    ASSERT_TRUE(test::waitUntil([&] { return vm->selectedStaffIds().size() == int(f.roster.size()) - 1; }));
    EXPECT_FALSE(vm->selectedStaffIds().contains(qint64(owen)));

    // A booking with him that day, as the booking form writes it: his column comes back.
    AppointmentListFilter today;
    today.from = at(QDate::currentDate(), 0);
    today.to = at(QDate::currentDate().addDays(7), 0);
    const auto any = test::waitFor(f.repository->list(today));
    // The first booking of the coming week with a customer and a service lends its ids, so the new
    // booking refers to records that exist in the store.
    std::optional<AppointmentDto> model;
    for (const AppointmentDto& a : any)
        if (!model && a.customerId > 0 && !a.services.empty())
            model = a;
    ASSERT_TRUE(model);
    NewAppointment booking;
    booking.customerId = model->customerId;
    booking.scheduledAt = at(far, 11);
    booking.services = {ApptServiceChoice{model->services.front().serviceId, owen, std::nullopt, 0}};
    booking.ignoreStaffConflict = true;
    test::waitFor(f.repository->create(std::move(booking)));
    ASSERT_TRUE(test::waitUntil([&] { return vm->selectedStaffIds().contains(qint64(owen)); }));
    // The selection and the drawn columns are awaited separately, since the column is what the
    // user sees and may follow the selection later.
    ASSERT_TRUE(test::waitUntil([&] {
        for (const StaffColumn& c : vm->dayView()->visibleStaff())
            if (c.id == owen)
                return true;
        return false;
    }));

    // Hidden by hand, he stays hidden through the next reads of the day.
    vm->toggleStaff(owen);
    // The booking with him is still on that day when it is rebuilt, so this shows that a booked
    // member is added once and not again after the user has removed him.
    vm->settingsChanged();
    ASSERT_TRUE(test::drainEvents());
    EXPECT_FALSE(vm->selectedStaffIds().contains(qint64(owen)));
}

TEST(AppointmentScreen, AFocusRequestIsTakenOnceOpensItsDayAndHighlightsForThreeSeconds) {
    ScreenFixture f;
    auto vm = f.open();
    // The month view and the completed filter are set on purpose, so the request has to change
    // both the view and the filter to bring a booking into sight.
    vm->switchView(int(CalView::month));
    vm->chooseStatus(QStringLiteral("completed"));
    // The demonstration store's first booking tomorrow.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    // Watching the range makes the window read tomorrow, and the handle is kept in a local so that
    // the watch lasts for the rest of the test.
    auto watch = f.queries->window().watch(apptRangeKeyFor(CalView::day, tomorrow));
    ASSERT_TRUE(test::waitUntil([&] { return f.queries->window().value(apptRangeKeyFor(CalView::day, tomorrow)).has_value(); }));
    const AppointmentList list = *f.queries->window().value(apptRangeKeyFor(CalView::day, tomorrow));
    const auto booked = scheduledEarliestFirst(list);
    ASSERT_FALSE(booked.empty());

    // The next three checks follow without a wait, so the view, the day and the filter must have
    // changed by the time the call returns. The highlighted cards are checked later, because the
    // day first has to load.
    const auto request = f.focus.request(booked.front().id, booked.front().scheduledAt);
    EXPECT_EQ(vm->calView(), CalView::day);
    EXPECT_EQ(vm->anchor(), tomorrow);
    EXPECT_FALSE(vm->statusFilterValue().isValid()) << "the status filter is cleared";
    ASSERT_TRUE(test::waitUntil([&] { return vm->body() == QStringLiteral("view"); }));
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(f.focus.current(), nullptr) << "taken once and cleared";

    // Counts the lit cards over all columns and at the same time checks that each belongs to the
    // requested booking. The count is compared with at least one, so a booking drawn as several
    // cards also passes.
    const auto highlightedCards = [&] {
        int n = 0;
        for (int c = 0; c < vm->dayView()->columns()->rowCount(); ++c) {
            ApptRowsModel* blocks = blocksOf(*vm->dayView(), c);
            for (int b = 0; b < blocks->rowCount(); ++b)
                if (blocks->row(b).value(QStringLiteral("highlighted")).toBool()) {
                    EXPECT_EQ(blocks->row(b).value(QStringLiteral("appointmentId")).toLongLong(), booked.front().id);
                    ++n;
                }
        }
        return n;
    };
    EXPECT_GE(highlightedCards(), 1);
    // The two steps add up to exactly 3000 ms, so the highlight must still be there at 2900 and be
    // gone at the full three seconds.
    f.rig.timers.advance(2900ms);
    EXPECT_GE(highlightedCards(), 1) << "still lit just before three seconds";
    f.rig.timers.advance(100ms);
    EXPECT_EQ(highlightedCards(), 0);

    // The same request seen again changes nothing.
    vm->settingsChanged();
    // The rebuild shows the same day with the same request already taken; if the request were
    // applied again, the cards would light up a second time.
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(highlightedCards(), 0);
}

TEST(AppointmentScreen, AStatusChangeFromTheDetailIsShownOnceThePrimaryNamesTheAppointments) {
    ScreenFixture f;
    auto vm = f.open();
    ASSERT_FALSE(vm->filteredItems().empty());
    const std::int64_t id = vm->filteredItems().front()->appointmentId;
    const std::optional<std::int64_t> ticket = test::waitFor(vm->updateStatus(id, QStringLiteral("no_show"), std::nullopt, std::nullopt));
    EXPECT_FALSE(ticket) << "a no-show opens no ticket";
    // While the day is read again the item may be missing for a moment, which counts as not yet
    // there. Unlike a cancelled booking, a no-show stays in the list when no filter is set, so it
    // can be found here.
    ASSERT_TRUE(test::waitUntil([&] {
        for (const ApptItemPtr& item : vm->filteredItems())
            if (item->appointmentId == id)
                return item->status == ApptStatus::noShow;
        return false;
    }));
    EXPECT_TRUE(f.toast.message().isEmpty()) << "no resource warning without over-booked resources";
}

TEST(ApptDayGeometry, ColumnsSpanAndTaps) {
    struct Width {
        double available;
        int columns;
        double expected;
    };
    // The expected widths follow from the available width less 56, divided by the columns but by
    // no more than 5.33, with a floor of 160. For example, 600 with three columns gives 544 / 3 =
    // 181.33, and 500 with four gives 111, raised to 160. Six and twenty columns share the same
    // width, 1000 / 5.33.
    for (const Width& w : {Width{1056, 1, 1000}, Width{1056, 5, 200}, Width{1056, 6, 1000 / 5.33}, Width{600, 3, 181.33333333333334},
                           Width{500, 4, 160}, Width{1056, 20, 187.61726078799248}, Width{400, 8, 160}})
        EXPECT_NEAR(apptDayColumnWidth(w.available, w.columns), w.expected, 1e-6) << w.available << " / " << w.columns;

    // Builds an item through the same JSON path as a reply of the primary: one service, starting
    // today at the given time and lasting the given minutes.
    const auto item = [](const char* start, int minutes) {
        return ApptItem::fromDto(AppointmentDto::fromJson(test::jsonView(
            std::string(R"({"id":1,"scheduledAt":")") + QDate::currentDate().toString(Qt::ISODate).toStdString() + "T" + start +
            R"(:00","customerName":"A","customerId":3,"status":"scheduled","services":[{"id":1,"serviceId":1,"serviceName":"Cut",)"
            R"("staffId":5,"staffName":"S","guestIndex":0,"sortOrder":0,"durationMin":)" + std::to_string(minutes) + "}]}")));
    };
    struct Span {
        std::optional<booking::DayHours> hours;
        std::vector<ApptItemPtr> items;
        std::pair<int, int> expected;
    };
    // Minutes after midnight. Opening hours of 540 to 1260 widen by an hour each way to 480 and
    // 1320, and without hours the span is 480 to 1320. An item at 07:40 pulls the start to 460.
    // Ten minutes from 21:50 end at 1320 but need 1335, 25 minutes after the start, and an hour
    // from 23:30 runs past midnight to 1470.
    for (const Span& s : {Span{booking::DayHours{600, 1140}, {item("07:40", 15)}, {460, 1200}},
                          Span{std::nullopt, {}, {480, 1320}},
                          Span{booking::DayHours{540, 1260}, {item("21:50", 10)}, {480, 1335}},
                          Span{booking::DayHours{540, 1260}, {item("23:30", 60)}, {480, 1470}}})
        EXPECT_EQ(apptDayGridSpan(s.hours, s.items), s.expected);

    // Taps on free time, on a grid from 08:00 to 22:00.
    const double height = (1320 - 480) * kCalendarPixelsPerMinute;
    // The extra hundredth of a pixel puts the tap just inside the minute, so floating-point
    // rounding can't move it into the minute before.
    const auto yOf = [](int minute) { return (minute - 480) * kCalendarPixelsPerMinute + 0.01; };
    // Covers 12:00 to 13:00 in just 30 percent of the column's width. The function is given no
    // horizontal position, so a block takes the whole row for taps, however narrow it is.
    ApptBlockGeometry narrow;
    narrow.top = (720 - 480) * kCalendarPixelsPerMinute;
    narrow.height = 60 * kCalendarPixelsPerMinute;
    narrow.widthFraction = 0.3;
    struct Tap {
        int minute;
        int slot;
        std::optional<int> expected;
    };
    // The tap goes to the nearest slot: with 15-minute slots 608 rounds up to 615 and 607 down to
    // 600. At 1310 with 30-minute slots the nearest would be 1320, the end of the grid, so the
    // last full slot at 1290 is taken.
    for (const Tap& t : {Tap{608, 15, 615}, Tap{607, 15, 600}, Tap{608, 30, 600}, Tap{1310, 30, 1290},
                         Tap{730, 30, std::nullopt} /* beside the narrow block, at a time it covers */})
        EXPECT_EQ(apptEmptyCellMinute(yOf(t.minute), height, 480, t.slot, {narrow}), t.expected) << t.minute << " / " << t.slot;
}

TEST(AppointmentScreen, EmptyCellTapsOpenTheFormOrRefuseThePastAndOrphanedColumnsTakeNone) {
    ScreenFixture f;
    // A roster of one: the demonstration store's own staff become columns of appointment lines only.
    f.roster = {staffMember(801, "Ana Shift")};
    const QDate today = QDate::currentDate();
    f.rig.clock = at(today, 12, 4);
    auto vm = f.open();
    ApptDayViewModel& day = *vm->dayView();
    // The second column comes from the store's bookings of today, whose staff are not on the
    // roster of one; the taps on column 1 below need it.
    ASSERT_TRUE(test::waitUntil([&] { return day.visibleStaff().size() >= 2; }));
    ASSERT_EQ(day.visibleStaff().front().id, 801);
    // The grid's first minute moves with the day's bookings, so the pixel position of noon is
    // worked out from it and not written as a constant.
    const double noon = (720 - day.firstMinute()) * kCalendarPixelsPerMinute + 0.01;

    day.tapColumn(0, noon);
    ASSERT_EQ(f.bookings.size(), 1u) << "four minutes ago still opens the form";
    EXPECT_EQ(f.bookings[0].mode, BookingMode::appointment);
    EXPECT_EQ(f.bookings[0].initialDate, today);
    EXPECT_EQ(f.bookings[0].initialStaffId, 801);
    EXPECT_EQ(f.bookings[0].initialTime, QTime(12, 0));

    // At 12:04 the noon slot was accepted and at 12:06 it is refused, so the tolerance for a slot
    // just gone ends between four and six minutes. The number of bookings staying at one shows
    // that no form was opened.
    f.rig.clock = at(today, 12, 6);
    day.tapColumn(0, noon);
    EXPECT_EQ(f.bookings.size(), 1u);
    EXPECT_EQ(f.toast.message(), QStringLiteral("Appointment time cannot be in the past"));

    // An orphaned column takes no tap on free time; its head still starts a booking, preset to today.
    f.rig.clock = at(today, 6, 0);
    // At six in the morning noon lies ahead, so the refusal of past times can't be what stops this
    // tap.
    day.tapColumn(1, noon);
    EXPECT_EQ(f.bookings.size(), 1u);
    day.newForStaff(1);
    ASSERT_EQ(f.bookings.size(), 2u);
    EXPECT_EQ(f.bookings[1].initialStaffId, day.visibleStaff()[1].id);
    // The head of a column stands for a member and not for a time, so the request leaves the time
    // unset.
    EXPECT_FALSE(f.bookings[1].initialTime);
}

// Until the staff and their schedules are read, the day view draws no staff columns: it shows its
// loading face, so no column refuses a tap as one of a member no longer on the roster, and the first
// columns drawn are the day's on-shift staff, which then stay where they are.
TEST(AppointmentScreen, TheDayViewDrawsItsColumnsOnceTheStaffAndTheirShiftsAreRead) {
    ScreenFixture f;
    const QDate today = QDate::currentDate();
    f.rig.clock = at(today, 6, 0);
    // Read before the hold is set, since the same request would otherwise wait for a release that
    // comes later.
    const auto roster = test::waitFor(staff::fetchActiveStaff(f.rig.client));
    ASSERT_GE(roster.size(), 3u);
    const std::int64_t off = roster.back().id;
    for (const staff::StaffDto& member : roster) {
        staff::StaffScheduleBundle b;
        b.staffId = member.id;
        if (member.id != off)
            for (int weekday = 1; weekday <= 7; ++weekday)
                b.shifts.push_back({std::nullopt, weekday, 9 * 60, 17 * 60, std::nullopt});
        f.bundles.push_back(b);
    }
    // The staff and schedule reads wait until released, as on a slow link; the bookings answer.
    f.held->hold = [](const network::ApiRequest& r) {
        return r.method == "GET" && (r.path == "/api/staff" || r.path == "/api/staff/schedule-bulk");
    };
    AppointmentScreenPorts ports = f.ports();
    ports.roster = [c = f.rig.client] { return staff::fetchActiveStaff(c); };
    // Unlike the fixture's ready answers, both ports now send real requests that the holder can
    // catch. The bundles are copied into the lambda and still decide the shifts, whatever the
    // primary's own schedules say.
    ports.schedules = [c = f.rig.client, bundles = f.bundles](QString key) { return bundlesAfterARead(c, key, bundles); };
    // Built directly and not through open(), which waits for the view and would fail while the
    // staff reads are held.
    AppointmentScreenViewModel vm(ports, at(today, 0));
    ApptDayViewModel& day = *vm.dayView();
    ASSERT_TRUE(test::waitUntil([&] { return f.held->waiting() >= 1; }));
    ASSERT_TRUE(test::drainEvents());

    struct Stage { const char* name; std::function<void()> step; };
    const Stage stages[] = {
        {"nothing read", [] {}},
        {"the roster read, the schedules not", [&] {
             // The hold stays set during this release, so the roster gets through while the
             // schedule read that follows it is caught. One waiting request therefore marks the
             // stage between the two. A failed ASSERT here leaves just the lambda, not the test.
             f.held->release();
             ASSERT_TRUE(test::waitUntil([&] { return f.held->waiting() == 1; }));
         }},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        stage.step();
        ASSERT_TRUE(test::drainEvents());
        EXPECT_EQ(vm.body(), QStringLiteral("loading"));
        EXPECT_TRUE(day.visibleStaff().empty());
        // There are no columns yet, so an index of 0 is out of range and the tap has to be ignored
        // without opening the form.
        day.tapColumn(0, 600);
        EXPECT_TRUE(f.bookings.empty());
    }

    // Cleared before the release, so that no later staff read is caught again and the screen can
    // finish loading.
    f.held->hold = nullptr;
    f.held->release();
    ASSERT_TRUE(test::waitUntil([&] { return vm.body() == QStringLiteral("view"); }));
    // The first columns drawn are the on-shift staff plus those booked today.
    std::set<std::int64_t> first;
    // Collected right after the view appears and before more events are drained, so these are the
    // columns of the first drawing. The drained state is compared with them afterwards.
    for (const StaffColumn& c : day.visibleStaff())
        first.insert(c.id);
    EXPECT_EQ(first, vm.shiftSelectionFor(today));
    ASSERT_TRUE(test::drainEvents());
    std::set<std::int64_t> settled;
    for (const StaffColumn& c : day.visibleStaff())
        settled.insert(c.id);
    EXPECT_EQ(settled, first) << "the columns stay where they were first drawn";
    ASSERT_FALSE(day.visibleStaff().empty());
    // Free time somewhere in the first column (the demonstration's bookings of today cover some).
    for (int minute = day.firstMinute(); minute < day.lastMinute() && f.bookings.empty(); minute += 30)
        day.tapColumn(0, (minute - day.firstMinute()) * kCalendarPixelsPerMinute + 0.01);
    // The loop tries each half hour from the top and stops at the first tap that opens the form,
    // so exactly one request is expected. The clock stands at 06:00 to keep the day's later slots
    // from being refused as past.
    EXPECT_EQ(f.bookings.size(), 1u) << "a column of the roster takes a tap on free time";
}

// A member without a shift today who is clocked in works today: the day view shows the column
// with the others on shift, shaded only until the clock-in; on another day the clock counts nothing.
TEST(AppointmentScreen, AMemberClockedInWithoutAShiftIsShownOnShiftFromTheClockIn) {
    ScreenFixture f;
    const QDate today = QDate::currentDate();
    f.rig.clock = at(today, 11, 0);
    f.roster = {staffMember(801, "Ana Shift"), staffMember(802, "Bo Clocked"), staffMember(803, "Cy Home")};
    for (std::int64_t id : {801, 802, 803}) {
        staff::StaffScheduleBundle b;
        b.staffId = id;
        if (id == 801)
            for (int weekday = 1; weekday <= 7; ++weekday)
                b.shifts.push_back({std::nullopt, weekday, 9 * 60, 17 * 60, std::nullopt});
        f.bundles.push_back(b);
    }
    AppointmentScreenPorts ports = f.ports();
    // The port answers the same clock-in whichever day is shown, so it is the screen that has to
    // limit its effect to today.
    ports.clockedIn = [today] { return test::ready(std::map<std::int64_t, QDateTime>{{802, at(today, 10, 0)}}); };
    // A day past the demonstration's bookings, then today: only the schedules and the clock decide.
    const QDate far = today.addDays(40);
    AppointmentScreenViewModel vm(ports, at(far, 0));
    ASSERT_TRUE(test::waitUntil([&] { return vm.body() == QStringLiteral("view"); }));
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(vm.selectedStaffIds(), (QVariantList{qint64(801)})) << "the clock counts for today only";

    vm.today();
    // Both conditions are awaited together, because the view could already be shown before the
    // clocked-in member has been added to the selection.
    ASSERT_TRUE(test::waitUntil([&] { return vm.body() == QStringLiteral("view") && vm.selectedStaffIds().contains(qint64(802)); }));
    EXPECT_FALSE(vm.selectedStaffIds().contains(qint64(803)));
    ApptDayViewModel& day = *vm.dayView();
    // The optional tells a column that was never found apart from one that was found without
    // shading.
    std::optional<QVariantList> shading;
    for (int c = 0; c < day.columns()->rowCount(); ++c)
        if (day.columns()->row(c).value(QStringLiteral("staffId")).toLongLong() == 802)
            shading = day.columns()->row(c).value(QStringLiteral("shading")).toList();
    ASSERT_TRUE(shading);
    ASSERT_FALSE(shading->isEmpty());
    // The first band has to start at the top of the grid and end at 600 minutes, which is 10:00.
    // If the grid starts at 480, for example, the band is 120 minutes high.
    const QVariantMap first = shading->front().toMap();
    EXPECT_DOUBLE_EQ(first.value(QStringLiteral("top")).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(first.value(QStringLiteral("height")).toDouble(), (600 - day.firstMinute()) * kCalendarPixelsPerMinute)
        << "shaded until the clock-in at 10:00, not after";
    // Each band has to start at the top of the grid, so one that begins after the clock-in fails;
    // the tiny margin absorbs rounding.
    for (const QVariant& band : *shading)
        EXPECT_LE(band.toMap().value(QStringLiteral("top")).toDouble(), 0.0 + 1e-9) << "nothing shaded after the clock-in";
}

TEST(ApptBlockChips, TheBudgetGoesToTheAlertFirstAndTheDepositLast) {
    // The inputs stand in the order in which the function takes them, apart from the description.
    // An expected value of {} means a card without chips.
    struct Case {
        const char* what;
        bool alert;
        bool deposit;
        int party;
        bool reschedule;
        bool series;
        bool large;
        double width;
        bool vip;
        ApptBlockChips expected;
    };
    using D = ApptDepositChip;
    // Without a series mark a card keeps 68 pixels for itself and the rest is the budget. A chip
    // that needs exactly what is left still fits: 108 leaves 40 for a party of 9, and 116 leaves
    // 48 for a party of 10, while 115 is one short. At 110 a party of 2 has 42 and fits, until the
    // mark takes 14 of them.
    for (const Case& c : {
             Case{"a wide card takes every chip and the deposit pill", true, true, 3, true, false, true, 320, true,
                  {true, D::pill, true, true, true}},
             // 100 − 10 − 6 − 4 − 48 = 32: the party of 9 costs 40, so it is left out; the alert fits.
             Case{"a party of 9 costs 40", true, false, 9, false, false, false, 100, false, {true, D::none, false, false, false}},
             Case{"a party of 9 fits in 40", false, false, 9, false, false, false, 108, false, {false, D::none, true, false, false}},
             Case{"a party of 10 needs 48", false, false, 10, false, false, false, 115, false, {false, D::none, false, false, false}},
             Case{"a party of 10 fits in 48", false, false, 10, false, false, false, 116, false, {false, D::none, true, false, false}},
             Case{"a party of one never shows", false, false, 1, false, false, false, 300, false, {}},
             // 160 − 10 − 6 − 4 − 48 = 92; (48 + 92 − 4) / 3 = 45.3: pill.
             Case{"pill from a third of 124 up", false, true, 1, false, false, false, 160, false, {false, D::pill, false, false, false}},
             // 130: G = 62, (48 + 62 − 4) / 3 = 35.3: icon.
             Case{"icon under it", false, true, 1, false, false, false, 130, false, {false, D::icon, false, false, false}},
             // 80: G = 12 < 18: nothing.
             Case{"no deposit without 18 left", false, true, 1, false, false, false, 80, false, {}},
             // A series mark widens the right inset: 110 − 10 − 6 − 18 − 48 = 28 < 36 + 4.
             Case{"a series mark takes room from the party", false, false, 2, false, true, false, 110, false, {}},
             Case{"without it the party fits", false, false, 2, false, false, false, 110, false, {false, D::none, true, false, false}},
         })
        EXPECT_EQ(apptBlockChips(c.alert, c.deposit, c.party, c.reschedule, c.series, c.large, c.width, c.vip), c.expected)
            << c.what;

    struct Lines {
        bool narrow;
        bool large;
        double height;
        double processing;
        int expected;
    };
    // The result doesn't fall below one line, even at a height of 43. The second line appears
    // between 63 and 64. A narrow card stays at one line where a wide one of the same height has
    // six, and a processing share of 0.3 brings a card of 90 from four lines down to one.
    for (const Lines& l : {Lines{false, false, 63, 0, 1}, Lines{false, false, 64, 0, 2}, Lines{false, false, 90, 0, 4},
                           Lines{false, true, 100, 0, 2}, Lines{false, true, 160, 0, 6}, Lines{true, true, 160, 0, 1},
                           Lines{false, false, 43, 0, 1}, Lines{false, false, 90, 0.3, 1}})
        EXPECT_EQ(apptServiceMaxLines(l.narrow, l.large, l.height, l.processing), l.expected) << l.height << " " << l.processing;

    // Qt reads eight hex digits as alpha first, so both strings name the same red, green and blue.
    // Equal results show that the alpha in the string is not taken over.
    EXPECT_EQ(apptTimeOffColour(QStringLiteral("#3366CC")), apptTimeOffColour(QStringLiteral("#803366CC")));
    // Lavender is a colour name that Qt knows, yet it gives the same fallback as a bare hash sign,
    // so names are not accepted here.
    EXPECT_EQ(apptTimeOffColour(QStringLiteral("lavender")), QColor(0xBF, 0x6B, 0x6B));
    EXPECT_EQ(apptTimeOffColour(QStringLiteral("#")), QColor(0xBF, 0x6B, 0x6B));
}

// The staff turn sheet over the demonstration store: a receptionist's drop on tomorrow's sheet
// reaches the store setting and survives a re-read; the sheet and one staff member's day as
// dialogs; the ticks that wait while something the sheet opened covers it and the move to the new
// day at midnight.

#include "core/data/changed_domains_interceptor.h"
#include "core/network/client/api_client.h"
#include "core/utils/detach.h"
#include "features/appointment/data/appointment_queries.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/dashboard/presentation/turn_sheet_view_model.h"
#include "features/settings/data/settings_repository.h"
#include "features/staff/data/staff_dto.h"
#include "features/ticket/data/ticket_repository.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>
#include <QTest>
#include <coroutine>
#include <memory>
#include <utility>

using namespace glimmerpad;
using namespace glimmerpad::dashboard;
using namespace std::chrono_literals;

namespace {

// Coroutine parameters are copied into the frame, so taking the repository pointer and the JSON by
// value keeps both alive across the co_await, after the lambda that called it has returned.
QCoro::Task<> turnTestWrite(std::shared_ptr<settings::SettingsRepository> repository, std::string json) {
    nlohmann::ordered_json changes = nlohmann::ordered_json::object();
    // The sheet's settings travel as one text value under this key, not as a nested object;
    // stored() parses the same kind of text back out of the turn_sheet_json column.
    changes["turnSheetJson"] = json;
    co_await repository->patchStoreSettings(std::move(changes));
}

std::vector<QString> turnTestStatuses() {
    return {QStringLiteral("waiting"), QStringLiteral("in_service"), QStringLiteral("ready"), QStringLiteral("completed")};
}

// The sheet over the demonstration store, signed in as a receptionist (the staff status right only).
struct TurnSheetStore {
    // Declared first so that it is destroyed last: the queries hold a pointer to the rig's bus,
    // and the repositories use the client it carries.
    test::ScreenRig rig;
    std::shared_ptr<appointment::AppointmentRepository> appointmentRepo;
    std::unique_ptr<appointment::AppointmentQueries> appointments;
    std::shared_ptr<ticket::TicketRepository> tickets;
    std::shared_ptr<settings::SettingsRepository> settingsRepo;
    // Empty until a test assigns the harness's root item. The dialogs' lambda reads it on each
    // call rather than at construction, so the store can be built before the harness, and the
    // QPointer clears itself once that item is destroyed.
    QPointer<QQuickItem> overlay;
    KitDialogs dialogs{[this] { return overlay.data(); }};
    std::vector<appointment::BookingModalRequest> bookings;
    int openBookings = 0;

    // The order matters here. The action token has to be in the headers before the client is made
    // from them, and rig.client has to be set before the repositories, which copy the pointer as
    // it stands at that moment.
    TurnSheetStore() {
        test::StoreFixture& demo = rig.demo();
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + demo.lanToken);
        headers.set("X-Action-Token", demo.fx.tokens.mint({network::Permission::viewStaffStatus}, true, 1, 43200s).token);
        auto transport = std::make_shared<network::InProcessTransport>(demo.pipeline, demo.fx.cert.fingerprint);
        rig.client = std::make_shared<network::ApiClient>(transport, headers);
        // The interceptor and the appointment queries below are given the same bus, so a change
        // the client announces there can reach the queries' cached windows.
        rig.client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&rig.bus));
        appointmentRepo = std::make_shared<appointment::AppointmentRepository>([c = rig.client] { return c; });
        appointments = std::make_unique<appointment::AppointmentQueries>(appointmentRepo, &rig.bus);
        tickets = std::make_shared<ticket::TicketRepository>(rig.client);
        settingsRepo = std::make_shared<settings::SettingsRepository>(rig.client, [] { return nullptr; });
    }
    // Reads the column straight from the database, past the client and repositories, so a test
    // that checks it proves the write landed. A missing row or a value that isn't text throws
    // instead of passing as an empty order.
    models::TurnSheetSettings stored() {
        const auto row = rig.demo().db->select("SELECT turn_sheet_json FROM store_settings LIMIT 1");
        return models::TurnSheetSettings::parse(std::get<std::string>(row.at(0).at(0)));
    }
    // Builds a new set of ports on each call, so a test can wrap or replace one without touching
    // another model's. Some lambdas hold this store by raw pointer, so a view model given these
    // ports must be destroyed before the store; the tests declare the store first for that.
    TurnSheetPorts ports() {
        TurnSheetPorts p;
        auto t = tickets;
        p.sources.tickets = [t](QDate day) {
            ticket::FetchTicketsArgs args;
            args.statuses = turnTestStatuses();
            // Start and end are the same date, which narrows the query to the one day the sheet
            // shows.
            args.startDate = day;
            args.endDate = day;
            return t->fetchTickets(std::move(args));
        };
        appointment::AppointmentQueries* a = appointments.get();
        p.sources.appointments = [a](QString key) { return a->window().read(std::move(key)); };
        auto client = rig.client;
        p.sources.allStaff = [client] { return staff::fetchStaffList(client); };
        // Everyone active is scheduled.
        p.sources.duty = [client](std::optional<QDateTime>) {
            // The client goes in as a parameter and not as a capture. This inner lambda is a
            // temporary, gone once the call returns, while its coroutine may still be suspended in
            // fetchStaffList; a capture would die with the lambda, but a parameter lives in the
            // coroutine's frame.
            return [](std::shared_ptr<network::ApiClient> client) -> QCoro::Task<staff::OnDutyStaffIds> {
                const std::vector<staff::StaffDto> everyone = co_await staff::fetchStaffList(client);
                staff::OnDutyStaffIds duty;
                for (const auto& s : everyone)
                    duty.scheduledToday.insert(s.id);
                co_return duty;
            }(client);
        };
        p.sources.services = [] { return test::ready(std::vector<models::ServiceDto>{}); };
        p.sources.appointmentsEnabled = [] { return true; };
        // Each call parses the database row again. That is why a second view model built after a
        // save picks up the new order from the store and not from anything the first model
        // remembers.
        p.settings = [this] { return stored(); };
        p.unitMinutes = [] { return std::int64_t(0); };
        auto repo = settingsRepo;
        // The save goes through the repository and so through the client with the receptionist's
        // token, which means a drop is tested together with the rights that token carries.
        p.write = [repo](std::string json) { return turnTestWrite(repo, std::move(json)); };
        // Records the request and hands back a finished task, so a header tap can be checked by
        // what it asked for, with no dialog to open or close.
        p.bookingModal = std::make_shared<appointment::ShowBookingModal>(
            "showBookingModal", [this](appointment::BookingModalRequest request) {
                bookings.push_back(request);
                ++openBookings;
                return test::ready();
            });
        // Both openers finish at once, so by default a tapped cell doesn't leave the sheet
        // covered. The test about held ticks swaps in openers that stay pending.
        p.openAppointment = [](const appointment::AppointmentDto&) { return test::ready(); };
        p.openTicket = [](std::int64_t) { return test::ready(); };
        return p;
    }
    // Replaces the rig's dialogs with this store's own, which open over the overlay item. The
    // pointer refers to a member, so the returned services must not be used after the store is
    // gone.
    ScreenServices services() {
        ScreenServices s = rig.services();
        s.dialogs = &dialogs;
        return s;
    }
};

// An appointment detail that stays up until the test closes it.
struct TurnTestDetail {
    bool closed = false;
    std::coroutine_handle<> waiter;
    // The flag is set before the waiter is resumed, so a later wait finds the detail closed and
    // doesn't suspend. The handle is swapped for null first, which makes a second close()
    // harmless. The resumed coroutine runs inside this call, up to its next suspension or its end.
    void close() {
        closed = true;
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};
// Suspends a coroutine until the detail is closed, or not at all if it already is. There is room
// for one handle, so one detail serves one waiter at a time.
struct TurnTestDetailAwaiter {
    std::shared_ptr<TurnTestDetail> detail;
    bool await_ready() const noexcept { return detail->closed; }
    void await_suspend(std::coroutine_handle<> h) noexcept { detail->waiter = h; }
    void await_resume() const noexcept {}
};
// Wraps the wait in the task type the opener ports return. The awaiter is a local in the coroutine
// frame and owns a share of the detail, so the detail outlives the suspension.
QCoro::Task<> turnTestUntilClosed(std::shared_ptr<TurnTestDetail> detail) {
    TurnTestDetailAwaiter awaiter{std::move(detail)};
    co_await awaiter;
}

// Staff ids from left to right as the sheet orders them, which lets two sheets, or one before and
// after a drop, be compared in a single check.
std::vector<std::int64_t> turnTestIds(const TurnSheetViewModel& vm) {
    std::vector<std::int64_t> ids;
    for (const auto& c : vm.ordered())
        ids.push_back(c.staff.id);
    return ids;
}

} // namespace

TEST(TurnSheetScreen, AReceptionistsDropOnTomorrowsSheetIsStoredAndSurvivesAReRead) {
    TurnSheetStore store;
    auto services = std::make_shared<ScreenServices>(store.services());
    auto* vm = new TurnSheetViewModel(services, store.ports());
    std::unique_ptr<QObject> owner(vm);
    vm->stepDay(1);
    ASSERT_TRUE(test::waitUntil([&] { return vm->state() == TurnSheetViewModel::Ready && !vm->ordered().empty(); }));
    ASSERT_TRUE(vm->canReorder()) << "another day drags the manual order";
    const std::vector<std::int64_t> before = turnTestIds(*vm);
    ASSERT_GE(before.size(), 2u);
    // The first two columns must have equal rank; otherwise a change in their places could be put
    // down to rank rather than to the manual order this test is about.
    ASSERT_EQ(turnColumnRank(vm->ordered()[0]), turnColumnRank(vm->ordered()[1]));

    test::QmlHarness harness;
    ASSERT_TRUE(harness.loadBlank());
    store.overlay = harness.root();
    // A separate model for the dialog, left on today, so the pictures show today's sheet while vm
    // stays on tomorrow for the drop.
    auto* shown = new TurnSheetViewModel(services, store.ports());
    std::unique_ptr<QObject> shownOwner(shown);
    ASSERT_TRUE(test::waitUntil([&] { return shown->state() == TurnSheetViewModel::Ready; }));
    // The task is detached because the test has to go on while the dialog is up. What tells it the
    // dialog is there is the grid becoming visible, followed by one drawn frame.
    utils::detach(store.dialogs.showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/dashboard/presentation/TurnSheetDialog.qml")),
                                       {{"vm", QVariant::fromValue(shown)}}),
                  {});
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.view().contentItem(), "turnSheetGrid") != nullptr; }));
    ASSERT_TRUE(harness.waitForFrame());
    const QString text = test::visibleText(harness.view().contentItem());
    EXPECT_TRUE(text.contains("Staff turn sheet")) << text.toStdString();
    harness.shotEveryScript(QStringLiteral("turn_sheet_today"));

    // The drop: the second column onto the first.
    vm->reorder(before[1], before[0]);
    // Read before waiting for the save, so this is the model's own immediate answer. With columns
    // A, B, C, dropping B onto A must put B in front.
    const std::vector<std::int64_t> dropped = turnTestIds(*vm);
    EXPECT_EQ(dropped.front(), before[1]) << "the sheet shows the drop at once";
    // The write is asynchronous; reading the row before the pending count falls to zero could
    // still find the old order.
    ASSERT_TRUE(test::waitUntil([&] { return vm->saver().pendingSaves() == 0; }));
    const models::TurnSheetSettings saved = store.stored();
    ASSERT_FALSE(saved.order.empty()) << "the receptionist's save reached the store setting";
    EXPECT_EQ(saved.order.front(), before[1]);

    // A sheet read afresh shows the stored order.
    auto* again = new TurnSheetViewModel(services, store.ports());
    std::unique_ptr<QObject> againOwner(again);
    again->stepDay(1);
    ASSERT_TRUE(test::waitUntil([&] { return again->state() == TurnSheetViewModel::Ready && !again->ordered().empty(); }));
    EXPECT_EQ(turnTestIds(*again), dropped);

    // A header on tomorrow's sheet books that staff member on that day.
    again->tapHeader(before[0]);
    ASSERT_EQ(store.bookings.size(), 1u);
    EXPECT_EQ(store.bookings[0].mode, appointment::BookingMode::appointment);
    EXPECT_EQ(store.bookings[0].initialStaffId, before[0]);
    EXPECT_EQ(store.bookings[0].initialDate, again->day());
    // Yesterday's headers book nothing.
    again->stepDay(-2);
    // The sheet stood on tomorrow, and two days back from there is yesterday (+1 − 2 = −1). The
    // count checked next must therefore still be the one booking from before.
    again->tapHeader(before[0]);
    EXPECT_EQ(store.bookings.size(), 1u);
}

TEST(TurnSheetScreen, TicksWaitWhileCoveredAndMoveOnAtMidnight) {
    TurnSheetStore store;
    // Five seconds before midnight. The rig's clock and its timers are moved separately: advancing
    // the timers fires the ticks, and the date changes only when the test sets the clock.
    store.rig.clock = QDateTime(QDate::currentDate(), QTime(23, 59, 55), Qt::LocalTime);
    auto services = std::make_shared<ScreenServices>(store.services());
    int reads = 0;
    TurnSheetPorts ports = store.ports();
    auto inner = ports.sources.tickets;
    // Wraps the real source to count day reads. The counter is captured by reference, so it is
    // declared before the view model that calls this.
    ports.sources.tickets = [inner, &reads](QDate day) {
        ++reads;
        return inner(day);
    };
    TurnSheetViewModel vm(services, ports);
    ASSERT_TRUE(test::waitUntil([&] { return vm.state() == TurnSheetViewModel::Ready; }));
    const QDate first = vm.day();
    EXPECT_EQ(reads, 1);
    store.rig.timers.advance(10s);
    ASSERT_TRUE(test::waitUntil([&] { return reads == 2; })) << "every 10 s the day reads again";

    vm.setOnTop(false);
    // Takes the clock from 23:59:55 to 00:00:05 of the next day while the sheet is covered. The
    // tick that follows must neither read nor change the day; the first tick after uncovering does
    // the move.
    store.rig.clock = store.rig.clock.addSecs(10);
    store.rig.timers.advance(10s);
    EXPECT_EQ(vm.day(), first) << "nothing while covered, midnight included";
    EXPECT_EQ(reads, 2);
    vm.setOnTop(true);
    store.rig.timers.advance(10s);
    EXPECT_EQ(vm.day(), first.addDays(1)) << "a sheet left on today moves on to the new today";

    // One showing another day stays on it.
    vm.stepDay(-3);
    // The sheet had moved to first + 1, so three days back is first − 2, which is not today. The
    // clock then goes on another day, and the tick must leave this date alone.
    const QDate other = vm.day();
    store.rig.clock = store.rig.clock.addDays(1);
    store.rig.timers.advance(10s);
    EXPECT_EQ(vm.day(), other);
}

TEST(TurnSheetScreen, AnAppointmentOrTicketOpenedFromACellHoldsTheTicksUntilItCloses) {
    // Each kind of cell gets its own store, detail and model, so the second round starts with no
    // reads, openings or covered state left from the first.
    for (const bool appointmentCell : {true, false}) {
        SCOPED_TRACE(appointmentCell ? "appointment cell" : "ticket cell");
        TurnSheetStore store;
        auto services = std::make_shared<ScreenServices>(store.services());
        int reads = 0;
        std::vector<std::int64_t> openedAppointments;
        std::vector<std::int64_t> openedTickets;
        auto detail = std::make_shared<TurnTestDetail>();
        TurnSheetPorts ports = store.ports();
        auto inner = ports.sources.tickets;
        ports.sources.tickets = [inner, &reads](QDate day) {
            ++reads;
            return inner(day);
        };
        // The id is recorded before the pending task is returned, so the test can check which
        // detail was opened while it is still up.
        ports.openAppointment = [detail, &openedAppointments](const appointment::AppointmentDto& a) {
            openedAppointments.push_back(a.id);
            return turnTestUntilClosed(detail);
        };
        ports.openTicket = [detail, &openedTickets](std::int64_t id) {
            openedTickets.push_back(id);
            return turnTestUntilClosed(detail);
        };
        TurnSheetViewModel vm(services, ports);
        ASSERT_TRUE(test::waitUntil([&] { return vm.state() == TurnSheetViewModel::Ready; }));
        std::optional<std::pair<std::int64_t, int>> at;
        std::optional<std::int64_t> ticket;
        // Takes the first matching cell: once at is set the inner loop's condition fails for the
        // remaining columns, so calling this again is harmless. A cell with both an appointment
        // and a ticket counts as an appointment cell, so the ticket round skips it.
        const auto findCell = [&] {
            for (const auto& c : vm.ordered())
                for (int i = 0; i < int(c.cells.size()) && !at; ++i)
                    if (appointmentCell ? c.cells[i].appointment != nullptr
                                        : (!c.cells[i].appointment && c.cells[i].ticketId.has_value())) {
                        at = std::make_pair(c.staff.id, i);
                        ticket = c.cells[i].ticketId;
                    }
        };
        findCell();
        if (!at && appointmentCell) {
            // Late in the evening the demonstration day has no booking left to come: the seed moves
            // the day's passed bookings half an hour on, past midnight. Tomorrow's sheet has them.
            vm.stepDay(1);
            // Searches again on each poll because tomorrow's cells arrive asynchronously. A
            // timeout isn't checked here; the assertion on at below covers both ways of finding a
            // cell.
            test::waitUntil([&] {
                findCell();
                return at.has_value();
            });
        }
        ASSERT_TRUE(at) << "the demonstration day has such a cell on the sheet";

        vm.tapCell(at->first, at->second);
        EXPECT_EQ(openedAppointments.size(), appointmentCell ? 1u : 0u);
        if (!appointmentCell) {
            EXPECT_EQ(openedTickets, std::vector<std::int64_t>{*ticket}) << "a ticket cell opens its ticket's detail";
        }
        EXPECT_FALSE(vm.onTop());
        const int before = reads;
        // Two ticks pass under the open detail. After it closes, one more tick must give exactly
        // one more read, so the held ticks are dropped and not made up for.
        store.rig.timers.advance(10s);
        store.rig.timers.advance(10s);
        EXPECT_EQ(reads, before) << "no refresh under the detail";
        detail->close();
        ASSERT_TRUE(test::waitUntil([&] { return vm.onTop(); }));
        store.rig.timers.advance(10s);
        ASSERT_TRUE(test::waitUntil([&] { return reads == before + 1; })) << "the ticks go on once it closed";
    }
}

TEST(TurnSheetScreen, TheSortMenuAndAHeldHeaderDraggedOntoAnother) {
    TurnSheetStore store;
    test::QmlHarness harness;
    ASSERT_TRUE(harness.loadBlank());
    store.overlay = harness.root();
    auto services = std::make_shared<ScreenServices>(store.services());
    auto* vm = new TurnSheetViewModel(services, store.ports());
    std::unique_ptr<QObject> owner(vm);
    vm->stepDay(1);
    ASSERT_TRUE(test::waitUntil([&] { return vm->state() == TurnSheetViewModel::Ready && vm->ordered().size() >= 2; }));
    ASSERT_TRUE(vm->canReorder());
    const std::vector<std::int64_t> before = turnTestIds(*vm);
    // As with the drop made directly on the model, equal rank is needed for the dragged header to
    // take the first place by manual order.
    ASSERT_EQ(turnColumnRank(vm->ordered()[0]), turnColumnRank(vm->ordered()[1]));
    utils::detach(store.dialogs.showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/dashboard/presentation/TurnSheetDialog.qml")),
                                       {{"vm", QVariant::fromValue(vm)}}),
                  {});
    QQuickItem* root = harness.view().contentItem();
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, "turnSheetGrid") != nullptr; }));
    ASSERT_TRUE(harness.waitForFrame());

    harness.click(test::findVisibleItem(root, "turnSortButton"));
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, "turnSort-0") != nullptr; }));
    ASSERT_TRUE(harness.waitForFrame());
    harness.shotEveryScript(QStringLiteral("turn_sheet_sort_menu"));
    // A tap outside closes it.
    QTest::mouseClick(&harness.view(), Qt::LeftButton, {}, QPoint(harness.view().width() / 2, harness.view().height() - 8));
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, "turnSort-0") == nullptr; }));

    // A long press lifts the second header; dragged over the first and let go, it takes its place.
    QQuickItem* moved = test::findVisibleItem(root, QStringLiteral("turn-header-%1").arg(before[1]));
    QQuickItem* target = test::findVisibleItem(root, QStringLiteral("turn-header-%1").arg(before[0]));
    ASSERT_TRUE(moved && target);
    QQuickItem* grid = test::findVisibleItem(root, "turnSheetGrid");
    // Mouse events take whole-number window positions, so each header's centre is mapped from its
    // own coordinates to the scene and rounded.
    const QPoint from = moved->mapToScene(QPointF(moved->width() / 2, moved->height() / 2)).toPoint();
    const QPoint to = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    QTest::mousePress(&harness.view(), Qt::LeftButton, {}, from);
    // The button stays down until the grid reports the header as lifted; moving earlier would not
    // be a drag of a held header. The ids are compared as doubles because that is how a QML number
    // comes back.
    ASSERT_TRUE(test::waitUntil([&] { return grid->property("draggingStaffId").toDouble() == double(before[1]); }));
    // Eight small moves instead of one jump, so the grid sees the pointer travel. Multiplying
    // before dividing keeps rounding from adding up: over an offset of −200 the steps are −25, −50
    // and so on, and the eighth lands exactly on the target.
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(&harness.view(), from + (to - from) * step / 8);
    ASSERT_TRUE(harness.waitForFrame());
    // One look only: a change of language builds the headers again, which would end the drag.
    harness.shot(QStringLiteral("turn_sheet_dragging"));
    QTest::mouseRelease(&harness.view(), Qt::LeftButton, {}, to);
    ASSERT_TRUE(test::waitUntil([&] { return !vm->ordered().empty() && vm->ordered().front().staff.id == before[1]; }))
        << "the drop puts the lifted header first: " << before[0] << "," << before[1] << " now " << vm->ordered().front().staff.id;
    ASSERT_TRUE(test::waitUntil([&] { return vm->saver().pendingSaves() == 0; }));
    EXPECT_EQ(store.stored().order.front(), before[1]);
}

TEST(TurnSheetScreen, TheDatePillOpensTheDayPickerAndThePickedDayIsShown) {
    TurnSheetStore store;
    test::QmlHarness harness;
    ASSERT_TRUE(harness.loadBlank());
    store.overlay = harness.root();
    auto services = std::make_shared<ScreenServices>(store.services());
    int reads = 0;
    TurnSheetPorts ports = store.ports();
    auto inner = ports.sources.tickets;
    ports.sources.tickets = [inner, &reads](QDate day) {
        ++reads;
        return inner(day);
    };
    auto* vm = new TurnSheetViewModel(services, ports);
    std::unique_ptr<QObject> owner(vm);
    ASSERT_TRUE(test::waitUntil([&] { return vm->state() == TurnSheetViewModel::Ready; }));
    utils::detach(store.dialogs.showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/dashboard/presentation/TurnSheetDialog.qml")),
                                       {{"vm", QVariant::fromValue(vm)}}),
                  {});
    QQuickItem* root = harness.view().contentItem();
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, "turnDayLabel") != nullptr; }));
    ASSERT_TRUE(harness.waitForFrame());
    const QDate today = vm->day();

    // Cancel leaves the day as it was.
    harness.click(test::findVisibleItem(root, "turnDayLabel"));
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, "datePickerMonth") != nullptr; }));
    EXPECT_FALSE(vm->onTop()) << "the picker covers the sheet";
    harness.click(test::findVisibleItem(root, "datePickerCancel"));
    // Cancelling is complete when the sheet is on top again; only then does an unchanged day mean
    // the picker really left it alone.
    ASSERT_TRUE(test::waitUntil([&] { return vm->onTop(); }));
    EXPECT_EQ(vm->day(), today);

    harness.click(test::findVisibleItem(root, "turnDayLabel"));
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, "datePickerMonth") != nullptr; }));
    ASSERT_TRUE(harness.waitForFrame());
    const int readsBefore = reads;
    store.rig.timers.advance(10s);
    EXPECT_EQ(reads, readsBefore) << "no refresh while the picker is up";
    harness.shotEveryScript(QStringLiteral("turn_sheet_day_picker"));
    // Picks a day in the month already shown that differs from today: on the 17th it takes the
    // 1st, on the 1st it takes the 2nd. Every month has both, so the picker needn't be paged.
    const int pickedDay = today.day() == 1 ? 2 : 1;
    QQuickItem* cell = test::findVisibleItem(root, QStringLiteral("datePickerDay-%1").arg(pickedDay));
    ASSERT_NE(cell, nullptr);
    harness.click(cell);
    const QDate picked(today.year(), today.month(), pickedDay);
    // Waits for the new day and for the picker to be gone, then for Ready, since the changed day
    // has to be read before its label and contents are checked.
    ASSERT_TRUE(test::waitUntil([&] { return vm->day() == picked && vm->onTop(); }));
    ASSERT_TRUE(test::waitUntil([&] { return vm->state() == TurnSheetViewModel::Ready; }));
    EXPECT_EQ(vm->dayLabel(), turnSheetDateLabel(picked, today));
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_TRUE(test::visibleText(root).contains(vm->dayLabel())) << test::visibleText(root).toStdString();
}

TEST(TurnSheetScreen, TheStaffDayDialogShowsOneMembersCells) {
    TurnSheetStore store;
    test::QmlHarness harness;
    ASSERT_TRUE(harness.loadBlank());
    store.overlay = harness.root();
    auto services = std::make_shared<ScreenServices>(store.services());
    const std::vector<staff::StaffDto> everyone = test::waitFor(staff::fetchStaffList(store.rig.client));
    ASSERT_FALSE(everyone.empty());
    // The third argument narrows the model to one staff member. The checks below allow no column
    // at all as well as one, and expect manual ordering to be off.
    auto* vm = new TurnSheetViewModel(services, store.ports(), everyone.front());
    std::unique_ptr<QObject> owner(vm);
    ASSERT_TRUE(test::waitUntil([&] { return vm->state() == TurnSheetViewModel::Ready; }));
    EXPECT_LE(vm->columns().size(), 1);
    EXPECT_FALSE(vm->canReorder());
    utils::detach(store.dialogs.showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/dashboard/presentation/StaffDayDialog.qml")),
                                       {{"vm", QVariant::fromValue(vm)}}),
                  {});
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.view().contentItem(), "staffDayList") != nullptr; }));
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_TRUE(test::visibleText(harness.view().contentItem()).contains(everyone.front().name));
    harness.shotEveryScript(QStringLiteral("staff_day_dialog"));
}

TEST(TurnSheetScreen, AHeaderHeldAtAnEdgeScrollsTheGridByTheFramesTime) {
    TurnSheetStore store;
    // A narrow window, so that three or more columns overflow the grid and there is something to
    // scroll.
    test::QmlHarness harness(QSize(440, 700));
    ASSERT_TRUE(harness.loadBlank());
    store.overlay = harness.root();
    auto services = std::make_shared<ScreenServices>(store.services());
    auto* vm = new TurnSheetViewModel(services, store.ports());
    std::unique_ptr<QObject> owner(vm);
    ASSERT_TRUE(test::waitUntil([&] { return vm->state() == TurnSheetViewModel::Ready && vm->ordered().size() >= 3; }));
    utils::detach(store.dialogs.showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/dashboard/presentation/TurnSheetDialog.qml")),
                                       {{"vm", QVariant::fromValue(vm)}}),
                  {});
    QQuickItem* grid = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (grid = test::findVisibleItem(harness.view().contentItem(), "turnSheetGrid")) != nullptr; }));
    ASSERT_TRUE(harness.waitForFrame());
    // The furthest the grid can scroll. Requiring more than 100 leaves space for the 70-unit step
    // below to be measured without meeting the end.
    const double room = grid->property("contentWidth").toDouble() - grid->width();
    ASSERT_GT(room, 100) << "the columns are wider than the narrow window";

    // Half a second at the top speed moves 350 units, never past the last column.
    QMetaObject::invokeMethod(grid, "dragMoved", Q_ARG(QVariant, grid->width() - 1));
    // One unit inside the right edge gives slightly less than top speed: 700 × 47 / 48 is about
    // 685.4 units a second.
    EXPECT_DOUBLE_EQ(grid->property("autoVelocity").toDouble(), 700 * 47.0 / 48);
    // Set to the full speed by hand so the next step is a round figure: 700 × 0.1 s = 70 units.
    // Ten seconds more would be 7000, and the position must stop at the last column instead.
    grid->setProperty("autoVelocity", 700);
    QMetaObject::invokeMethod(grid, "autoScroll", Q_ARG(QVariant, 0.1));
    EXPECT_NEAR(grid->property("contentX").toDouble(), std::min(70.0, room), 0.01);
    QMetaObject::invokeMethod(grid, "autoScroll", Q_ARG(QVariant, 10.0));
    EXPECT_NEAR(grid->property("contentX").toDouble(), room, 0.01);
    // Held in the middle: nothing moves; held at the left edge it scrolls back on the frames alone.
    QMetaObject::invokeMethod(grid, "dragMoved", Q_ARG(QVariant, grid->width() / 2));
    EXPECT_EQ(grid->property("autoVelocity").toDouble(), 0);
    QMetaObject::invokeMethod(grid, "dragMoved", Q_ARG(QVariant, 0.0));
    EXPECT_TRUE(test::waitUntil([&] { return grid->property("contentX").toDouble() < room - 1; }))
        << "the frame ticker scrolls towards the first column";
    // Back to the middle, which sets the speed to zero, so the grid isn't still scrolling when the
    // test ends.
    QMetaObject::invokeMethod(grid, "dragMoved", Q_ARG(QVariant, grid->width() / 2));
}

TEST(TurnSheetScreen, EachCellKindTakesItsStatusColourInBothThemes) {
    struct Case {
        const char* kind;
        QRgb light;
        QRgb dark;
    };
    // A booked cell's grey, a waiting one's amber, the primary (gold when dark) in service, green when done.
    const Case cases[] = {{"appointment", 0x6E6E73, 0x5A554D},
                          {"waiting", 0xD69A57, 0xD4854A},
                          {"inService", 0x7066E0, 0xC9A96E},
                          {"done", 0x3E8465, 0x6BAF7A}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        test::QmlHarness harness(QSize(240, 120));
        const QVariantMap info{{"kind", QString::fromLatin1(c.kind)}, {"time", "2:05 PM – …"}, {"serviceName", "Cut"},
                               {"customer", "Ana"}, {"status", "Waiting · 45 min"}, {"share", 1.0}};
        ASSERT_TRUE(harness.load("features/dashboard/presentation/TurnCellCard.qml", {{"info", info}}));
        for (const bool dark : {false, true}) {
            harness.look(QString(), AppLanguage::English, dark);
            // rgb() fills the top byte with opaque alpha while the table holds plain red, green
            // and blue, so the mask drops it: 0xFF6E6E73 becomes 0x6E6E73.
            EXPECT_EQ(harness.root()->property("statusColour").value<QColor>().rgb() & 0xFFFFFF, dark ? c.dark : c.light)
                << (dark ? "dark" : "light");
        }
        harness.look(QString(), AppLanguage::English, false);
    }
}

TEST(TurnSheetRules, ColumnWidthsCellTimesAndLoads) {
    // The even share is held between the last two arguments. Three columns in 700 could have about
    // 233 each and get 176; twelve in 1000 would have about 83 and get 112; one in 150 lies
    // between and takes all of it. With no columns there is nothing to divide by, and the upper
    // limit comes back.
    EXPECT_DOUBLE_EQ(turnSheetColumnWidth(3, 700, 6, 176, 112), 176);
    EXPECT_DOUBLE_EQ(turnSheetColumnWidth(12, 1000, 6, 176, 112), 112);
    EXPECT_DOUBLE_EQ(turnSheetColumnWidth(1, 150, 6, 176, 112), 150);
    EXPECT_DOUBLE_EQ(turnSheetColumnWidth(0, 150, 6, 176, 112), 176);

    const QDateTime start(QDate(2026, 3, 5), QTime(14, 5), Qt::LocalTime);
    TurnCell waiting;
    waiting.kind = TurnCellKind::waiting;
    waiting.start = start;
    // A waiting cell has no end, so its range is left open; a done cell without an end shows the
    // start alone.
    EXPECT_EQ(turnCellTimeText(waiting), "2:05 PM – …");
    TurnCell done = waiting;
    done.kind = TurnCellKind::done;
    EXPECT_EQ(turnCellTimeText(done), "2:05 PM");
    done.end = start.addSecs(53 * 60);
    EXPECT_EQ(turnCellTimeText(done), "2:05 PM – 2:58 PM");
    TurnCell running = waiting;
    running.kind = TurnCellKind::inService;
    running.end = start.addSecs(55 * 60);
    running.endEstimated = true;
    // 2:05 plus 55 minutes is 3:00, and the tilde marks that end as an estimate. The 53-minute
    // done cell above has a real end and so no tilde.
    EXPECT_EQ(turnCellTimeText(running), "2:05 PM – ~3:00 PM");
    running.end = start.addSecs(20);
    // An end 20 seconds after the start reads as the same minute, so the range shrinks to one
    // time, estimate or not.
    EXPECT_EQ(turnCellTimeText(running), "2:05 PM");

    // The singular is for exactly one; zero and fractions take the plural, and a whole number is
    // shown without decimals.
    EXPECT_EQ(turnLoadText(1), "1 service");
    EXPECT_EQ(turnLoadText(0), "0 services");
    EXPECT_EQ(turnLoadText(1.5), "1.5 services");
}

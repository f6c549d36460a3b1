// The appointment book's day view with 20 staff columns and 300 bookings: from navigation (the
// screen made, the day read and laid out) to its first frame drawn on the software renderer, and a
// refresh that brings the same day again, which must make no card anew.

#include "app/app_module.h"
#include "core/network/client/api_client.h"
#include "features/appointment/data/appointment_queries.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/appointment/presentation/appointment_screen_view_model.h"
#include "features/appointment/presentation/appt_day_view_model.h"
#include "shared/ui/screen_services.h"
#include "support/pipeline_driver.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <chrono>

#include <nlohmann/json.hpp>
#include "support/smoke.h"

namespace {

using namespace glimmerpad;

// Feeds a made-up day of bookings through the real client, repository, queries and view-model into
// the QML screen, and times the way to a grabbed frame. The fake transport serves the day only for
// a range starting on this date, so the JSON, the transport, the fixed clock and the view-models
// all share this constant. One case rebuilds queries, view-model and screen in each iteration; the
// other keeps one screen, refreshes its range and compares the rows made before and after. Both
// pump events by hand while the reads complete.
const QDate kApptBenchDay(2025, 3, 12);

// 300 bookings over 20 staff from 09:00, some of them overlapping, a few in groups and series.
std::string apptBenchDay(int staff, int bookings) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < bookings; ++i) {
        const int member = i % staff;
        const int slot = i / staff;
        // Slots are 40 minutes apart and i % 3 shifts a start by 0, 10 or 20 minutes. With 20
        // staff, booking 47 is member 7 in slot 2: 540 + 80 + 20 = 640, so 10:40. Down the first
        // column the starts run 09:00, 10:00, 10:30, 11:00, so a 45-minute line at 10:00 runs into
        // the next one. With 300 bookings the latest start is 18:40.
        const int minute = 9 * 60 + slot * 40 + (i % 3) * 10;
        nlohmann::ordered_json a;
        a["id"] = i + 1;
        a["scheduledAt"] = kApptBenchDay.toString(Qt::ISODate).toStdString() + "T" +
                           QStringLiteral("%1:%2:00").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0')).toStdString();
        a["status"] = i % 11 == 0 ? "checked_in" : "scheduled";
        a["customerName"] = "Customer " + std::to_string(i);
        a["customerId"] = 1000 + i;
        if (i % 17 == 0)
            a["seriesId"] = 5;
        nlohmann::ordered_json lines = nlohmann::ordered_json::array();
        lines.push_back({{"id", i * 10 + 1}, {"serviceId", 3}, {"serviceName", "Gel Manicure"}, {"staffId", member + 1},
                         {"staffName", "Staff " + std::to_string(member + 1)}, {"durationMin", 45}, {"guestIndex", 0},
                         {"sortOrder", 0}});
        // The second line goes to guest 1 with the same staff member, which makes the booking a
        // group. Line ids i * 10 + 1 and i * 10 + 2 stay unique because a booking has at most two
        // lines.
        if (i % 13 == 0)
            lines.push_back({{"id", i * 10 + 2}, {"serviceId", 4}, {"serviceName", "Pedicure"}, {"staffId", member + 1},
                             {"staffName", "Staff " + std::to_string(member + 1)}, {"durationMin", 30}, {"guestIndex", 1},
                             {"sortOrder", 1}});
        a["services"] = lines;
        list.push_back(std::move(a));
    }
    return list.dump();
}

// Answers each request with status 200 and an empty list, except an appointments request whose
// "from" begins with dayStart. A screen asking for another day therefore gets no bookings rather
// than an error.
class ApptBenchTransport : public network::HttpTransport {
public:
    std::string day;
    QString dayStart;
    int reads = 0;
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        network::ApiReply reply;
        reply.status = 200;
        reply.body = "[]";
        if (request.path == "/api/appointments") {
            // Counted for any appointments request, also one for another day; the refresh case
            // watches this number to know that its request went out.
            ++reads;
            const auto from = request.queryParameters.find("from");
            if (from != request.queryParameters.end() && QString::fromStdString(from->get<std::string>()).startsWith(dayStart))
                reply.body = day;
        }
        co_return reply;
    }
};

// The roster is a by-value parameter, so the coroutine frame holds its own copy. A capturing
// lambda that was itself the coroutine would read its captures from the closure, which may be gone
// by the time it runs on.
QCoro::Task<std::vector<staff::StaffDto>> apptBenchRoster(std::vector<staff::StaffDto> roster) { co_return roster; }

// Owns all that the ports point to. The ports carry raw pointers to queries and focus, so a
// view-model made from them must be gone before the store is destroyed or its queries are
// replaced.
struct ApptBenchStore {
    std::shared_ptr<ApptBenchTransport> transport = std::make_shared<ApptBenchTransport>();
    std::shared_ptr<network::ApiClient> client;
    std::shared_ptr<appointment::AppointmentRepository> repository;
    std::unique_ptr<appointment::AppointmentQueries> queries;
    appointment::AppointmentFocusNotifier focus;
    std::vector<staff::StaffDto> roster;

    ApptBenchStore(int staff, int bookings) {
        transport->day = apptBenchDay(staff, bookings);
        transport->dayStart = kApptBenchDay.toString(Qt::ISODate);
        client = std::make_shared<network::ApiClient>(transport, network::Headers{});
        repository = std::make_shared<appointment::AppointmentRepository>([c = client] { return c; });
        queries = std::make_unique<appointment::AppointmentQueries>(repository, nullptr);
        for (int s = 1; s <= staff; ++s) {
            staff::StaffDto d;
            d.id = s;
            d.name = QStringLiteral("Staff %1 Member").arg(s);
            d.isActive = true;
            roster.push_back(d);
        }
    }
    appointment::AppointmentScreenPorts ports() {
        appointment::AppointmentScreenPorts p;
        p.screen.client = [c = client] { return c; };
        // Half an hour before the first booking, and fixed, so the result doesn't depend on when
        // the benchmark runs.
        p.screen.clock = [] { return QDateTime(kApptBenchDay, QTime(8, 30), Qt::LocalTime); };
        p.queries = queries.get();
        p.focus = &focus;
        p.roster = [r = roster] { return apptBenchRoster(r); };
        p.schedules = [](QString) -> QCoro::Task<std::vector<staff::StaffScheduleBundle>> { co_return {}; };
        p.storeHours = []() -> QCoro::Task<booking::StoreHours> { co_return booking::StoreHours{}; };
        p.slotMinutes = [] { return 30; };
        p.use24h = [] { return false; };
        p.openBooking = [](appointment::BookingModalRequest) -> QCoro::Task<> { co_return; };
        p.openDetail = [](appointment::ApptDetailRequest) -> QCoro::Task<> { co_return; };
        return p;
    }
};

// Sums over the staff columns either the rows ever made (made = true) or the rows now in the
// model. Only the difference between two readings of the first tells whether cards were built
// again.
int apptBenchCards(const appointment::ApptDayViewModel& day, bool made) {
    int n = 0;
    for (int c = 0; c < day.columns()->rowCount(); ++c) {
        auto* blocks = qobject_cast<appointment::ApptRowsModel*>(
            day.columns()->row(c).value(QStringLiteral("blocks")).value<QObject*>());
        n += made ? blocks->rowsMade() : blocks->rowCount();
    }
    return n;
}

// Tests the condition before the deadline and before any event is handled, so a condition that
// already holds returns true at once. Gives up with false after 10 seconds.
template <class Done>
bool apptBenchWait(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The window and the compiled screen, made once outside the timed part. The component is declared
// after the view, so it is destroyed first, while the view's engine still exists. A caller has to
// check ready before it grabs a frame.
struct ApptBenchView {
    QQuickView view;
    std::unique_ptr<QQmlComponent> screen;
    bool ready = false;
    ApptBenchView() {
        prepareQmlEngine(*view.engine());
        view.resize(1280, 800);
        view.show();
        ready = QTest::qWaitForWindowExposed(&view);
        screen = std::make_unique<QQmlComponent>(
            view.engine(), QUrl(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/screens/AppointmentScreen.qml")));
    }
};

// Each iteration takes two readings from the same start: one when the cards are in the model, one
// after the frame is grabbed. The library's own time also covers the teardown at the end of the
// loop, so the counters are the figures to read.
void BM_ApptDayFirstFrame(benchmark::State& state) {
    const int staff = int(state.range(0));
    const int bookings = int(state.range(1));
    ApptBenchStore store(staff, bookings);
    ApptBenchView bench;
    if (!bench.ready || bench.screen->isError()) {
        state.SkipWithError("the appointment screen did not load");
        return;
    }
    std::vector<double> millis;
    std::vector<double> readMillis;
    int cards = 0;
    for (auto _ : state) {
        // A new screen reads the day afresh, as on each navigation.
        store.queries = std::make_unique<appointment::AppointmentQueries>(store.repository, nullptr);
        const auto start = std::chrono::steady_clock::now();
        auto owner = std::make_unique<QObject>();
        // The view-model is a child of owner, which is declared before page, so on an early return
        // the page still goes first and its bindings don't outlive the view-model.
        auto* vm = new appointment::AppointmentScreenViewModel(store.ports(), QDateTime(kApptBenchDay, QTime(0, 0)), owner.get());
        std::unique_ptr<QObject> page(bench.screen->createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(vm)}}));
        auto* item = qobject_cast<QQuickItem*>(page.get());
        if (!item) {
            state.SkipWithError("the appointment screen did not load");
            return;
        }
        item->setParentItem(bench.view.contentItem());
        item->setSize(bench.view.contentItem()->size());
        // Waiting for the body alone would not do: all staff columns must be there and at least
        // one card, or an empty day could be timed as a finished one.
        if (!apptBenchWait([&] {
                return vm->body() == QStringLiteral("view") && int(vm->dayView()->visibleStaff().size()) == staff &&
                       apptBenchCards(*vm->dayView(), false) > 0;
            })) {
            state.SkipWithError("the day stayed empty");
            return;
        }
        readMillis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        const QImage frame = bench.view.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cards = apptBenchCards(*vm->dayView(), false);
        // The page goes before the view-model it is bound to, and both before the next iteration
        // replaces the queries they use.
        page.reset();
        owner.reset();
        // Objects handed to deleteLater are not freed by processEvents without an event loop, so
        // they are flushed here; otherwise they could pile up from one iteration to the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["blocks"] = cards;
    // Made, read and bound, before the frame is drawn.
    state.counters["bound_p50_ms"] = bench::percentileMillis(readMillis, 50);
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
    state.counters["p95_ms"] = bench::percentileMillis(millis, 95);
}
// 300 bookings give each of the 20 staff 15; the smoke run's 40 give two each, so every column
// still has cards.
BENCHMARK(BM_ApptDayFirstFrame)
    ->Args({20, bench::sized(300, 40)})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::runs(10));

// One screen lives through all iterations and only its data is fetched again. The transport
// returns the same text each time, so any row made after the first frame is one the refresh failed
// to reuse.
void BM_ApptDayUnchangedRefresh(benchmark::State& state) {
    ApptBenchStore store(int(state.range(0)), int(state.range(1)));
    ApptBenchView bench;
    auto owner = std::make_unique<QObject>();
    auto* vm = new appointment::AppointmentScreenViewModel(store.ports(), QDateTime(kApptBenchDay, QTime(0, 0)), owner.get());
    std::unique_ptr<QObject> page(bench.screen->createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(vm)}}));
    auto* item = qobject_cast<QQuickItem*>(page.get());
    if (!bench.ready || !item) {
        state.SkipWithError("the appointment screen did not load");
        return;
    }
    item->setParentItem(bench.view.contentItem());
    item->setSize(bench.view.contentItem()->size());
    if (!apptBenchWait([&] { return vm->body() == QStringLiteral("view") && apptBenchCards(*vm->dayView(), false) > 0; })) {
        state.SkipWithError("the day stayed empty");
        return;
    }
    benchmark::DoNotOptimize(bench.view.grabWindow().constBits());
    // Taken after the first frame, so the rows built for the opening are not counted as remade.
    const int madeBefore = apptBenchCards(*vm->dayView(), true);
    std::vector<double> millis;
    for (auto _ : state) {
        const int reads = store.transport->reads;
        const auto start = std::chrono::steady_clock::now();
        store.queries->window().refresh(vm->rangeKey());
        // The read count has to rise as well: right after refresh() the window might not be
        // loading yet, and the wait would end before the request was sent.
        if (!apptBenchWait([&] { return store.transport->reads > reads && !store.queries->window().loading(vm->rangeKey()); })) {
            state.SkipWithError("the refresh did not end");
            return;
        }
        benchmark::DoNotOptimize(bench.view.grabWindow().constBits());
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    const int remade = apptBenchCards(*vm->dayView(), true) - madeBefore;
    // This turns the timing case into a check, as a single remade card marks the run as failed.
    if (remade != 0)
        state.SkipWithError("an unchanged refresh made cards anew");
    state.counters["blocks"] = apptBenchCards(*vm->dayView(), false);
    state.counters["cards_remade"] = remade;
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
}
BENCHMARK(BM_ApptDayUnchangedRefresh)
    ->Args({20, bench::sized(300, 40)})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::runs(20));

} // namespace

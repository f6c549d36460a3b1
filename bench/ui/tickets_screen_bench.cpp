// The ticket list and panel: a search over 500 tickets from the applied text to the rows set (reply
// read, narrowing, model rows), a 40-line panel's sections rebuilt, and the minute ticker's redraws.
// One frame at 60 Hz is 16.7 ms; the list's first frame after a search should come within 100 ms.

#include "core/network/client/api_client.h"
#include "features/ticket/presentation/ticket_detail_view_model.h"
#include "features/ticket/presentation/ticket_list_model.h"
#include "features/ticket/presentation/ticket_screen_view_model.h"
#include "app/app_module.h"
#include "shared/ui/screen_services.h"
#include "support/pipeline_driver.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <map>

#include <nlohmann/json.hpp>
#include "support/smoke.h"

namespace {

// The same i and lines give the same ticket on each call. Ids start at 1 while customer names
// count from 0, so benchTicket(7, 40) is ticket 8 for "Customer 7".
nlohmann::ordered_json benchTicket(int i, int lines) {
    static const char* statuses[] = {"waiting", "in_service", "ready"};
    nlohmann::ordered_json t;
    t["id"] = i + 1;
    t["orderNumber"] = i + 1;
    // Over i = 0 to 499 the remainder gives 167 waiting, 167 in service and 166 ready, the figures
    // the transport answers for the counts.
    t["status"] = statuses[i % 3];
    t["version"] = 1;
    t["deviceId"] = "bench";
    t["createdAt"] = "2025-03-12T10:00:00.000";
    t["updatedAt"] = "2025-03-12T10:00:00.000";
    t["total"] = 45.0 * lines;
    t["displayAmount"] = 45.0 * lines;
    t["tip"] = 0;
    t["customers"] = nlohmann::ordered_json::array({{{"id", i + 1}, {"name", "Customer " + std::to_string(i)}}});
    nlohmann::ordered_json services = nlohmann::ordered_json::array();
    // Ids step by 100 per ticket, so lines stay unique across tickets up to 100 lines each: ticket
    // index 7 with 40 lines gets 701 to 740. Odd lines are in service, 20 of those 40.
    for (int l = 0; l < lines; ++l)
        services.push_back({{"id", i * 100 + l + 1},
                            {"serviceId", 1 + l % 12},
                            {"serviceName", "Service " + std::to_string(l)},
                            {"price", 45.0},
                            {"status", l % 2 ? "in_service" : "waiting"},
                            {"assignments", nlohmann::ordered_json::array({{{"staffId", 1 + (i + l) % 6},
                                                                            {"staffName", "Staff " + std::to_string((i + l) % 6)},
                                                                            {"ratio", 1.0},
                                                                            {"commissionType", "percent"},
                                                                            {"commissionRate", 0.4},
                                                                            {"commissionFlat", 0}}})}});
    t["services"] = services;
    t["payments"] = nlohmann::ordered_json::array();
    t["products"] = nlohmann::ordered_json::array();
    return t;
}

// Answers requests from strings the benchmark prepared, with status 200 and no socket, so the
// measured time holds no network wait. The strings must be filled before a view model asks for
// them.
class TicketsBenchTransport : public glimmerpad::network::HttpTransport {
public:
    std::string list;
    std::string one;
    // The primary's answers to a search, by its text; a text not here answers the whole list.
    std::map<std::string, std::string> searched;
    // Nothing is awaited in the body, so the reply is complete as soon as the coroutine runs.
    QCoro::Task<glimmerpad::network::ApiReply> send(const glimmerpad::network::ApiRequest& request) override {
        glimmerpad::network::ApiReply reply;
        reply.status = 200;
        const auto q = request.queryParameters.find("q");
        // A missing q, one that is not a string and an unprepared text all end as searched.end(),
        // which selects the whole list below.
        const auto hit = q != request.queryParameters.end() && q->is_string() ? searched.find(q->get<std::string>())
                                                                                : searched.end();
        // The order matters: "/api/tickets/counts" also starts with "/api/tickets/", so the exact
        // paths are tested before the prefix. The prefix branch ignores the id and answers the
        // same ticket for any of them.
        if (request.path == "/api/tickets" && hit != searched.end())
            reply.body = hit->second;
        else if (request.path == "/api/tickets")
            reply.body = list;
        else if (request.path == "/api/tickets/counts")
            reply.body = R"({"waiting":167,"in_service":167,"ready":166})";
        else if (request.path.rfind("/api/tickets/", 0) == 0)
            reply.body = one;
        else
            reply.body = "[]";
        co_return reply;
    }
};

// Timers that fire only when the benchmark says so: the search's 300 ms quiet is not measured.
struct BenchShots {
    // Each one-shot start overwrites this, whichever timer made it, so only the latest callback
    // can be run. Calling it while empty throws std::bad_function_call.
    std::function<void()> lastOneShot;
};

class BenchTimer : public glimmerpad::utils::Timer {
public:
    explicit BenchTimer(std::shared_ptr<BenchShots> shots) : shots_(std::move(shots)) {}
    // The delay is dropped and a one-shot callback is parked for the benchmark to run. A repeating
    // callback is discarded: that timer reports itself active but never fires, so no periodic work
    // disturbs a measurement.
    void start(std::chrono::milliseconds, std::function<void()> fire, bool repeat) override {
        active_ = true;
        if (!repeat)
            shots_->lastOneShot = std::move(fire);
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }

private:
    std::shared_ptr<BenchShots> shots_;
    bool active_ = false;
};

// Sets only the client and the timers; other services keep their defaults. A caller that passes no
// shots cannot reach the parked callbacks, so one-shot timers never fire in its benchmark.
glimmerpad::ScreenServices benchServices(std::shared_ptr<TicketsBenchTransport> transport,
                                         std::shared_ptr<BenchShots> shots = std::make_shared<BenchShots>()) {
    glimmerpad::ScreenServices s;
    auto client = std::make_shared<glimmerpad::network::ApiClient>(transport);
    // The lambda owns the client, so each call hands out the same one and it lives as long as any
    // copy of the services.
    s.client = [client] { return client; };
    s.timers = [shots] { return std::unique_ptr<glimmerpad::utils::Timer>(std::make_unique<BenchTimer>(shots)); };
    return s;
}

} // namespace

// A new search text applied: the list of 500 tickets read, decoded, narrowed and set as rows.
static void BM_TicketsSearchFirstFrame(benchmark::State& state) {
    auto transport = std::make_shared<TicketsBenchTransport>();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < 500; ++i)
        list.push_back(benchTicket(i, 2));
    // No searched answers are prepared here, so each search gets all 500 tickets back and the
    // narrowing is left to the program's own code.
    transport->list = list.dump();
    transport->one = benchTicket(0, 2).dump();
    auto shots = std::make_shared<BenchShots>();
    glimmerpad::ticket::TicketScreenViewModel vm(benchServices(transport, shots), {});
    QCoreApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        // The counter makes each text differ from the one before, so an iteration never repeats
        // the previous search.
        vm.onSearchChanged(QStringLiteral("Customer %1").arg(++n));
        // Must follow onSearchChanged, which arms the timer whose callback this runs.
        shots->lastOneShot();   // the 300 ms of quiet are over
        while (vm.listState() == QStringLiteral("loading"))
            QCoreApplication::processEvents();
        benchmark::DoNotOptimize(vm.rows()->count());
    }
    // Read after the loop, so it is the row count of the last search, not an average.
    state.counters["rows"] = vm.rows()->count();
}
// The framework may call the function several times with growing iteration counts; the setup then
// runs again, outside the timed loop.
BENCHMARK(BM_TicketsSearchFirstFrame)->Unit(benchmark::kMillisecond);

// The panel of a 40-line ticket rebuilt: every section the QML binds to.
static void BM_TicketPanelRebuild40Lines(benchmark::State& state) {
    auto transport = std::make_shared<TicketsBenchTransport>();
    transport->list = "[]";
    transport->one = benchTicket(7, 40).dump();
    auto services = benchServices(transport);
    auto repo = std::make_shared<glimmerpad::ticket::TicketRepository>(services.client);
    glimmerpad::ticket::TicketDetailViewModel vm(services, repo);
    // Id 8 matches the ticket built from index 7.
    vm.show(8);
    // Loading is finished before the loop, so only the section getters are timed.
    while (vm.state() != QStringLiteral("ready"))
        QCoreApplication::processEvents();
    for (auto _ : state) {
        benchmark::DoNotOptimize(vm.header());
        benchmark::DoNotOptimize(vm.services());
        benchmark::DoNotOptimize(vm.lineSections());
        benchmark::DoNotOptimize(vm.egift());
        benchmark::DoNotOptimize(vm.audit());
        benchmark::DoNotOptimize(vm.summary());
        benchmark::DoNotOptimize(vm.actions());
        benchmark::DoNotOptimize(vm.gateNote());
    }
    // Taken from the view model rather than written as 40, so it shows how many lines really
    // arrived.
    state.counters["lines"] = static_cast<double>(vm.services().size());
}
BENCHMARK(BM_TicketPanelRebuild40Lines)->Unit(benchmark::kMillisecond);

// The minute ticker on a 40-line panel (20 lines in service): the header's elapsed time and the
// in-service lines' minutes are worded again; no section is rebuilt.
static void BM_TicketPanelMinuteTick(benchmark::State& state) {
    auto transport = std::make_shared<TicketsBenchTransport>();
    transport->list = "[]";
    transport->one = benchTicket(7, 40).dump();
    auto services = benchServices(transport);
    auto repo = std::make_shared<glimmerpad::ticket::TicketRepository>(services.client);
    glimmerpad::ticket::TicketDetailViewModel vm(services, repo);
    vm.show(8);
    while (vm.state() != QStringLiteral("ready"))
        QCoreApplication::processEvents();
    // Connected once the panel is ready, so signals from loading are not counted. A
    // rebuildsPerTick of 0 means no tick emitted the signal.
    QSignalSpy rebuilt(&vm, &glimmerpad::ticket::TicketDetailViewModel::lineSectionsChanged);
    int progress = 0;
    for (auto _ : state) {
        vm.tickMinute();
        benchmark::DoNotOptimize(vm.elapsed());
        progress = vm.lineProgress().size();
    }
    state.counters["inServiceLines"] = progress;
    state.counters["rebuildsPerTick"] = static_cast<double>(rebuilt.size()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TicketPanelMinuteTick)->Unit(benchmark::kMicrosecond);

// The minute ticker over 500 rows: only the in-service rows are redrawn.
static void BM_TicketsMinuteTick(benchmark::State& state) {
    std::vector<glimmerpad::models::TicketWithDetails> tickets;
    for (int i = 0; i < 500; ++i)
        tickets.push_back(glimmerpad::models::json::decodeObject<glimmerpad::models::TicketWithDetails>(benchTicket(i, 2).dump(), "ticket"));
    glimmerpad::ticket::TicketListModel model;
    model.setTickets(tickets);
    // Counts dataChanged signals, not rows: one signal that covers a range of rows counts once.
    QSignalSpy redrawn(&model, &QAbstractItemModel::dataChanged);
    for (auto _ : state)
        model.tickMinute();
    state.counters["redrawnPerTick"] = static_cast<double>(redrawn.size()) / static_cast<double>(state.iterations());
    state.counters["rows"] = model.count();
}
BENCHMARK(BM_TicketsMinuteTick)->Unit(benchmark::kMicrosecond);

// The same search on screen: the list of 500 is shown, a search is applied, the primary's narrowed
// answer becomes the rows and the window is drawn with them. The searches take turns, so every
// iteration draws other rows.
static void BM_TicketsSearchFirstFrameDrawn(benchmark::State& state) {
    auto transport = std::make_shared<TicketsBenchTransport>();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < 500; ++i)
        list.push_back(benchTicket(i, 2));
    transport->list = list.dump();
    // Prepares the answers by name prefix. "Customer 1" finds 1, 10 to 19 and 100 to 199, 111
    // tickets; "Customer 5" finds 5 and 50 to 59, only 11, as the names end at 499.
    for (int d = 1; d <= 9; ++d) {
        const std::string text = "Customer " + std::to_string(d);
        nlohmann::ordered_json found = nlohmann::ordered_json::array();
        for (const auto& t : list)
            if (t["customers"][0]["name"].get<std::string>().rfind(text, 0) == 0)
                found.push_back(t);
        transport->searched[text] = found.dump();
    }
    transport->one = benchTicket(0, 2).dump();
    auto shots = std::make_shared<BenchShots>();
    glimmerpad::ticket::TicketScreenViewModel vm(benchServices(transport, shots), {});
    // Declared after vm, so the view and its bindings are destroyed first and never outlive the
    // object they read.
    QQuickView view;
    // The import path and the initial properties must be in place before setSource, which loads
    // the screen and creates its root with vm already set.
    glimmerpad::prepareQmlEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(&vm)}});
    view.setSource(QUrl(QStringLiteral("qrc:/Glimmerpad/features/ticket/presentation/TicketScreen.qml")));
    if (!view.rootObject()) {
        state.SkipWithError("the ticket screen did not load");
        return;
    }
    view.resize(1280, 800);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    while (vm.listState() == QStringLiteral("loading"))
        QCoreApplication::processEvents();
    // An untimed first grab takes the one-time cost of drawing the window out of the samples.
    benchmark::DoNotOptimize(view.grabWindow().constBits());
    std::vector<double> millis;
    int n = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The remainder binds before the sum: n = 0 gives 1, n = 8 gives 9, n = 9 gives 1 again.
        // The text must equal a key of searched, or the whole list comes back.
        vm.onSearchChanged(QStringLiteral("Customer %1").arg(1 + n++ % 9));
        shots->lastOneShot(); // the 300 ms of quiet are over
        while (vm.listState() == QStringLiteral("loading"))
            QCoreApplication::processEvents();
        // Renders the scene and reads the image back before returning, so the sample covers the
        // finished frame and the copy.
        const QImage frame = view.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["rows"] = vm.rows()->count();
    state.counters["p50_ms"] = glimmerpad::bench::percentileMillis(millis, 50);
    state.counters["p95_ms"] = glimmerpad::bench::percentileMillis(millis, 95);
}
// A fixed iteration count also fixes how many samples the percentiles rest on.
BENCHMARK(BM_TicketsSearchFirstFrameDrawn)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(30));

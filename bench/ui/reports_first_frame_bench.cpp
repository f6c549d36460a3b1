// The reports screen opened on a store, as the rail opens it: from its view-model and screen made
// to every section's first read settled and drawn, over the primary in process on a store thread of
// its own (as on the desk), on the demonstration store and on a year of sales (100,000 tickets).
// Beside it, in the same run, the floor: the same report reads sent straight to the primary one
// after another. Counters: the screen made (its header, rail and grey lines drawn), every section's
// figures drawn, the floor, and the longest stretch the UI thread was held (one turn of its event
// loop) while the screen opened.

#include "app/app_module.h"
#include "core/admin/demo_sales.h"
#include "core/database/app_database.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/database/ops/app_settings_store.h"
#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"
#include "core/storage/store_files.h"
#include "features/reporting/data/report_repository.h"
#include "features/reporting/data/report_store.h"
#include "features/reporting/presentation/reports_screen_view_model.h"
#include "features/session/presentation/session_history_model.h"
#include "support/pipeline_driver.h"
#include "support/sales_year_store.h"
#include "support/smoke.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlIncubator>
#include <QFuture>
#include <QPromise>
#include <QUrlQuery>
#include <QCoro/QCoroFuture>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace glimmerpad;
using namespace glimmerpad::reporting;

namespace {

using ReportsClock = std::chrono::steady_clock;

// Reads a steady clock, so a change of the system time during a run cannot bend a figure, and
// keeps fractions: 1,500 microseconds come back as 1.5.
double reportsMillisSince(ReportsClock::time_point start) {
    return std::chrono::duration<double, std::milli>(ReportsClock::now() - start).count();
}

// Hands each request to the pipeline on the store thread, as the desk's server does, and answers on
// the caller's thread when the primary is done.
network::HttpRequest reportsHttpRequest(const network::ApiRequest& request, const network::Headers& headers) {
    network::HttpRequest q;
    q.method = request.method;
    // "/a?b=1" is cut to "/a"; without a '?' the search gives npos and the whole path stays. The
    // query is built from `queryParameters` alone.
    q.path = request.path.substr(0, request.path.find('?'));
    QUrlQuery query;
    // A JSON string goes in as its bare text, since `dump()` would wrap it in quotes; other values
    // go in as their JSON text, so 7 becomes "7" and true becomes "true".
    for (auto it = request.queryParameters.begin(); it != request.queryParameters.end(); ++it)
        query.addQueryItem(QString::fromStdString(it.key()),
                           QString::fromStdString(it.value().is_string() ? it.value().get<std::string>() : it.value().dump()));
    q.query = query.toString(QUrl::FullyEncoded).toStdString();
    q.headers = headers;
    q.remoteAddress = "127.0.0.1";
    return q;
}

// Returns at once with a future that the store thread fulfils. The transport awaits it and the
// floor loop polls it, so both send their reads by the same road. `store` must live on a thread
// that runs an event loop, or the posted call is not delivered.
QFuture<network::HttpResponse> reportsOnStoreThread(QObject* store, std::shared_ptr<network::Pipeline> pipeline,
                                                    network::HttpRequest request) {
    // QPromise can be moved but not copied. Shared ownership lets the posted functor and the
    // coroutine both hold it, and keeps it alive after this function has returned.
    auto promise = std::make_shared<QPromise<network::HttpResponse>>();
    promise->start();
    QFuture<network::HttpResponse> future = promise->future();
    QMetaObject::invokeMethod(
        store,
        [pipeline, request, promise]() mutable {
            // The coroutine takes its values as parameters, which are kept in its own frame.
            // Captures would belong to the lambda object, which may be gone while `handle` is
            // still suspended.
            [](std::shared_ptr<network::Pipeline> p, network::HttpRequest r,
               std::shared_ptr<QPromise<network::HttpResponse>> done) -> QCoro::Task<> {
                network::HttpResponse answer = co_await p->handle(r);
                // The result goes in before `finish()`: a finished future takes no more results,
                // and whoever waits on it reads the result as soon as it is finished.
                done->addResult(std::move(answer));
                done->finish();
            }(pipeline, std::move(request), promise);
        },
        Qt::QueuedConnection);
    return future;
}

// Stands where a network transport would, so the client above it works as usual, and keeps a log
// of the requests for the floor to replay.
class ReportsStoreThreadTransport : public network::HttpTransport {
public:
    ReportsStoreThreadTransport(QObject* store, std::shared_ptr<network::Pipeline> pipeline, network::Headers headers)
        : store_(store), pipeline_(std::move(pipeline)), headers_(std::move(headers)) {}
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // Noted before the first suspension, so the log holds the order in which the reads were
        // sent, whatever order their answers come back in.
        sent.push_back(request);
        // All that is needed of `request` is taken here, before the coroutine suspends; the lines
        // after the await do not touch the reference again.
        QFuture<network::HttpResponse> answering = reportsOnStoreThread(store_, pipeline_, reportsHttpRequest(request, headers_));
        // While the store thread works, the UI thread is back in its event loop, so waiting for a
        // read does not count as holding that thread.
        network::HttpResponse answer = co_await answering;
        network::ApiReply reply;
        reply.status = answer.status;
        reply.headers = answer.headers;
        reply.body = std::move(answer.body);
        co_return reply;
    }
    // Emptied at the start of each run by `runReportsFirstFrame`, which reads it back once the
    // sections have settled.
    std::vector<network::ApiRequest> sent;

private:
    QObject* store_;
    std::shared_ptr<network::Pipeline> pipeline_;
    network::Headers headers_;
};

// A copy of a store behind the whole server pipeline, its database on a thread of its own, with a
// paired device's session and an owner's action token.
struct ReportsPrimary {
    // Declared first and so destroyed last: the folder is removed after the host and the database
    // that work in it are gone.
    QTemporaryDir dir;
    std::unique_ptr<db::AppDatabase> database;
    device::InMemoryDevicePreferences prefs;
    std::unique_ptr<network::ApiServerHost> host;
    std::shared_ptr<network::Pipeline> pipeline;
    std::string lan;
    std::string token;
    // An empty object, used only for the thread it lives on: calls posted to it run on the store
    // thread.
    std::unique_ptr<QObject> storeContext;

    // The order matters: the files are copied before the database opens them, the host is built on
    // the open database, and the pipeline and both tokens come from that one host, so the pipeline
    // checks tokens its own server minted.
    bool open(const QString& source) {
        const QString path = dir.filePath(QStringLiteral("glimmerpad.db"));
        // The source is kept for later use, so whatever the server writes while it runs lands in
        // this copy.
        storage::copyStoreFiles(source, path);
        database = std::make_unique<db::AppDatabase>(db::AppDatabase::Options{path, true});
        network::ApiServerOptions options;
        options.dataDirectory = dir.path();
        options.obsLogger = obs::ObsLogger::open(dir.path(), prefs, "dev-bench");
        host = std::make_unique<network::ApiServerHost>(*database, options);
        auto deps = host->server().deps();
        pipeline = network::buildPipeline(deps);
        lan = host->lanAuth().mintSession("bench-device").token;
        // Carries every permission and lasts 12 hours, far longer than a run, so that a missing
        // right or an expired token does not turn a read away halfway.
        token = deps.actionTokens->mint(PermissionSet::all(), true, 1, std::chrono::hours(12)).token;
        storeContext = std::make_unique<QObject>();
        // An object can be pushed to another thread only from the one it lives on, so this is done
        // here, right after it is made.
        storeContext->moveToThread(database->storeThread());
        return true;
    }
    // The transport and the floor both take their headers from here, so a replayed read passes the
    // same checks as the screen's own.
    network::Headers headers() const {
        network::Headers h;
        h.set("Authorization", "Bearer " + lan);
        h.set("X-Action-Token", token);
        return h;
    }
};

// The demonstration store as a new desk seeds it, made once per run.
QString reportsDemoStore() {
    // Static, so the folder outlasts this call and the path stays good until the process ends. A
    // path that is not empty marks the store as made.
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    path = dir.filePath(QStringLiteral("demo.db"));
    const QString config = dir.filePath(QStringLiteral("first_run.json"));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
    // Closing flushes the text to disk before the seeding is given the file's path.
    file.close();
    db::AppDatabase store(db::AppDatabase::Options{path, false});
    // A fixed seed, so the draws repeat from one run of the program to the next.
    db::DemoRandom random(7);
    db::seedAllDemoData(store, true, db::DemoSeedInputs{std::nullopt, &random, config, network::seedDemoSalesIfMissing});
    db::AppSettingsStore(store).set(db::TextSetting{"onboarding_complete"}, "true");
    // `store` is destroyed as the function returns, so the database is closed before the caller
    // copies its file.
    return path;
}

const std::int64_t kReportsYearTickets = bench::sized<std::int64_t>(100000, 400);

// Holds what is made once and reused: the engine, the shown window and the loaded component. Their
// cost stays out of the timed runs. `screen` is declared after `view`, so it is destroyed before
// the engine that the view owns.
struct ReportsScreenBench {
    QQuickView view;
    std::unique_ptr<QQmlComponent> screen;
    bool ready = false;
    ReportsScreenBench() {
        prepareQmlEngine(*view.engine());
        view.resize(1280, 800);
        view.show();
        ready = QTest::qWaitForWindowExposed(&view);
        screen = std::make_unique<QQmlComponent>(
            view.engine(), QUrl(QStringLiteral("qrc:/Glimmerpad/features/reporting/presentation/ReportsScreen.qml")));
    }
};

// Places the screen in the window before its bindings first run.
class ReportsIncubator : public QQmlIncubator {
public:
    // In asynchronous mode `create` may return before the screen is whole, and the rest is built
    // as events are processed. The parent is borrowed and must outlive the incubator.
    explicit ReportsIncubator(QQuickItem* parent) : QQmlIncubator(Asynchronous), parent_(parent) {}

protected:
    // With the size set this early, bindings on width and height first see the window's 1280 by
    // 800 instead of zero, which spares a second layout. An object that is not an item is left
    // alone.
    void setInitialState(QObject* object) override {
        if (auto* item = qobject_cast<QQuickItem*>(object)) {
            item->setParentItem(parent_);
            item->setSize(parent_->size());
        }
    }

private:
    QQuickItem* parent_;
};

// Checks 13 sections: two by their own state, four of figures and seven models. Any state other
// than "loading" counts as settled, so a true answer does not by itself mean that figures arrived.
bool reportsSettled(const ReportsScreenViewModel& vm) {
    if (vm.revenueState() == u"loading" || vm.paymentsState() == u"loading")
        return false;
    for (ReportSectionFigures* f : {vm.discountSection(), vm.loyaltySection(), vm.giftCardSection(), vm.packageSection()})
        if (f->state() == u"loading")
            return false;
    for (ReportSectionModel* s : std::initializer_list<ReportSectionModel*>{
             vm.staffSection(), vm.attendanceSection(), vm.laborCostSection(), vm.salesDetailSection(),
             vm.appointmentSection(), vm.voidsSection(), vm.customerSection()})
        if (s->state() == u"loading")
            return false;
    return true;
}

// The window and the primary serve all runs, while the bus, store, view-model and screen are new
// in each. A run times the opening, then replays the logged reads as the floor. `now` is handed to
// the screen as a clock that stands still, so the periods do not shift between runs.
void runReportsFirstFrame(benchmark::State& state, const QString& source, const QDateTime& now) {
    ReportsScreenBench bench;
    if (!bench.ready || bench.screen->isError()) {
        state.SkipWithError("the reports screen did not load");
        return;
    }
    ReportsPrimary primary;
    primary.open(source);
    auto noting = std::make_shared<ReportsStoreThreadTransport>(primary.storeContext.get(), primary.pipeline, primary.headers());
    auto client = std::make_shared<network::ApiClient>(noting);
    std::vector<double> frames;
    std::vector<double> made;
    std::vector<double> floors;
    double worstTurn = 0;
    int refused = 0;
    for (auto _ : state) {
        // Leaves only this run's reads in the log; older ones would be replayed in the floor and
        // swell the "reads" counter.
        noting->sent.clear();
        data::DomainBus bus;
        ReportStore store([client] { return std::make_shared<ReportRepository>(client); }, &bus);
        ReportsScreenPorts ports;
        ports.screen.client = [client] { return client; };
        ports.screen.clock = [now] { return now; };
        ports.store = &store;
        ports.holds = [](Permission) { return true; };
        ports.steadyClock = steadyMilliseconds;
        // Copied out because `ports` is moved into the view-model below, while the history factory
        // needs services of its own.
        const ScreenServices services = ports.screen;
        ports.makeSessionHistory = [services](QObject* parent, std::function<void(const QString&, const QVariant&)> open) -> QObject* {
            return new session::SessionHistoryModel(services, std::move(open), parent);
        };
        // The screen's own counters start here. The bus, store and ports made above fall outside
        // them, though inside the library's own timing.
        const auto start = ReportsClock::now();
        // Held by a bare pointer because it has to outlive the page bound to it; it is deleted by
        // hand after the page.
        auto* vm = new ReportsScreenViewModel(std::move(ports));
        // Made a slice at a time between frames, as the page host makes a screen.
        ReportsIncubator incubator(bench.view.contentItem());
        incubator.setInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(vm)}});
        bench.screen->create(incubator);
        // Making the view-model and starting the incubator hold the UI thread before the loop
        // below begins, so this stretch is counted as a turn too.
        worstTurn = std::max(worstTurn, reportsMillisSince(start));
        const auto until = ReportsClock::now() + std::chrono::seconds(60);
        double madeAt = -1;
        // The screen and the figures can be ready in either order, so both are awaited. A load
        // error or the 60 seconds also end the loop, and the check after it tells these apart from
        // success.
        while ((!incubator.isReady() || !reportsSettled(*vm)) && !incubator.isError() && ReportsClock::now() < until) {
            const auto turn = ReportsClock::now();
            // The 5 ms limit is tested between passes, not inside a handler. A handler of 40 ms
            // therefore shows as a turn of at least 40 ms, while a string of short ones can add up
            // to a little over 5.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            worstTurn = std::max(worstTurn, reportsMillisSince(turn));
            if (madeAt < 0 && incubator.isReady())
                madeAt = reportsMillisSince(start);
        }
        made.push_back(madeAt);
        std::unique_ptr<QObject> page(incubator.object());
        if (!page || !reportsSettled(*vm)) {
            state.SkipWithError("the reports screen did not load, or its sections did not settle");
            return;
        }
        // Grabbing renders the scene and reads the pixels back, so the figure ends with a drawn
        // picture and not with the arrival of the data.
        const QImage frame = bench.view.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        frames.push_back(reportsMillisSince(start));
        // The floor and the teardown are kept out of the library's timing of the run.
        state.PauseTiming();
        // The floor: the reads the screen sent, straight to the primary one after another.
        const std::vector<network::ApiRequest> reads = noting->sent;
        const auto floorStart = ReportsClock::now();
        // Goes round the client and the transport, so the log does not grow. Each read waits for
        // the one before it: three reads of 4, 6 and 5 ms give a floor of about 15.
        for (const network::ApiRequest& r : reads) {
            QFuture<network::HttpResponse> answering =
                reportsOnStoreThread(primary.storeContext.get(), primary.pipeline, reportsHttpRequest(r, primary.headers()));
            // Without a wait flag `processEvents` returns at once when nothing is pending, so the
            // future is polled without a pause and no sleep adds to the floor.
            while (!answering.isFinished())
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (answering.result().status != 200)
                ++refused;
        }
        floors.push_back(reportsMillisSince(floorStart));
        // The page goes first, since its bindings point at the view-model.
        page.reset();
        delete vm;
        // Objects that asked to be deleted later are removed now, while timing is paused, and not
        // in the next run's first turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    // Fewer than 100 runs: the slowest run is named as such, not as a percentile.
    state.counters["screen_made_p50_ms"] = bench::percentileMillis(made, 50);
    state.counters["figures_drawn_p50_ms"] = bench::percentileMillis(frames, 50);
    state.counters["figures_drawn_max_ms"] = bench::percentileMillis(frames, 100);
    state.counters["reads_floor_p50_ms"] = bench::percentileMillis(floors, 50);
    // The worst turn over all runs together, not a median.
    state.counters["longest_ui_turn_ms"] = worstTurn;
    state.counters["reads"] = double(noting->sent.size());
    // Refusals are raised only here, after all runs. A refused read can come back quicker than a
    // real one, so a floor holding any must not pass as a result.
    if (refused > 0)
        state.SkipWithError("the primary refused a report read");
}

void BM_ReportsFirstFrameDemoStore(benchmark::State& state) {
    runReportsFirstFrame(state, reportsDemoStore(), QDateTime::currentDateTime());
}

void BM_ReportsFirstFrameSalesYear(benchmark::State& state) {
    const QString source = bench::cachedSalesYearStore(kReportsYearTickets, bench::sized<std::int64_t>(500, 20));
    // The clock stands at 18:00 on the store's last day, so the screen opens on days that have
    // sales, whatever today's date is.
    runReportsFirstFrame(state, source, QDateTime(bench::kSalesYearLastDay, QTime(18, 0)));
}

} // namespace

BENCHMARK(BM_ReportsFirstFrameDemoStore)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(10));
BENCHMARK(BM_ReportsFirstFrameSalesYear)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(10));

// Reports through the whole pipeline on a store of a year of 100,000 completed tickets (far more
// ticket ids than one statement may bind): the Z report of the open 500-ticket session, and the
// revenue summary and staff earnings over the whole year. Each reports its 95th percentile as "p95_ms".

#include "support/pipeline_driver.h"
#include "support/sales_year_store.h"
#include "core/database/app_database.h"
#include "core/storage/store_files.h"
#include "core/device/device_preferences.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <vector>
#include "support/smoke.h"

using namespace glimmerpad;
using namespace glimmerpad::network;

namespace {

// Measures three report routes with one shared runner, which works on a copy of a cached store and
// sends requests straight into the server's pipeline. A benchmark supplies just a function that
// turns the facts about the store into a route. The facts are filled in while the cached store is
// fetched, so the open session's id is known by the time the route is built. The first answer
// other than 200 ends the run without its counters.
const std::int64_t kReportBenchTickets = bench::sized<std::int64_t>(100000, 400);
const std::int64_t kReportBenchSessionTickets = bench::sized<std::int64_t>(500, 20);

// Runs `target` through a server over a copy of the year's store, `state`'s iterations times.
void runReportBench(benchmark::State& state, const std::function<std::string(const bench::SalesYearFacts&)>& target) {
    bench::SalesYearFacts facts;
    const QString cached = bench::cachedSalesYearStore(kReportBenchTickets, kReportBenchSessionTickets, &facts);
    QTemporaryDir dir;
    // Copied before it is opened, so that what the server writes to the database lands in the
    // temporary directory and the cached store stays as it was for the next benchmark.
    storage::copyStoreFiles(cached, dir.filePath("glimmerpad.db"));
    db::AppDatabase database({dir.filePath("glimmerpad.db"), false});
    database.connection();

    device::InMemoryDevicePreferences prefs;
    ApiServerOptions options;
    options.dataDirectory = dir.path();
    options.obsLogger = obs::ObsLogger::open(dir.path(), prefs, "dev-bench");
    ApiServerHost host(database, options);
    auto deps = host.server().deps();
    auto pipeline = buildPipeline(deps);
    const std::string lan = host.lanAuth().mintSession("bench-device").token;
    // One token carries both report permissions, so the runner need not know which route it
    // serves.
    const std::string token = deps.actionTokens
                                  ->mint({Permission::accessReports, Permission::viewCloseoutReport}, true, 1,
                                         std::chrono::hours(12))
                                  .token;
    std::vector<double> millis;
    for (auto _ : state) {
        HttpRequest q;
        q.method = "GET";
        const std::string path = target(facts);
        // Path and query travel in separate fields, without the question mark: the revenue route
        // leaves from=2025-01-01&to=2025-12-31 as its query. For the Z report find() gives npos,
        // so substr keeps the whole text and the query stays unset.
        const auto split = path.find('?');
        q.path = path.substr(0, split);
        if (split != std::string::npos)
            q.query = path.substr(split + 1);
        q.headers.set("Authorization", "Bearer " + lan);
        q.headers.set("X-Action-Token", token);
        // The route and headers are built before the clock starts.
        const auto start = std::chrono::steady_clock::now();
        const HttpResponse r = bench::handleThroughPipeline(*pipeline, q);
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (r.status != 200) {
            state.SkipWithError(("the report answered " + std::to_string(r.status) + ": " + r.body).c_str());
            return;
        }
    }
    state.counters["p95_ms"] = bench::percentileMillis(millis, 95);
    state.counters["tickets"] = double(facts.tickets);
}

// The id comes from the facts, since the session is created with the store.
void BM_ZReportOfA500TicketSession(benchmark::State& state) {
    runReportBench(state, [](const bench::SalesYearFacts& f) {
        return "/api/sessions/" + std::to_string(f.openSessionId) + "/z-report";
    });
}

// The range is written into the route as a full calendar year, first and last day, so the facts go
// unused.
void BM_RevenueSummaryOverAYearOf100000Tickets(benchmark::State& state) {
    runReportBench(state, [](const bench::SalesYearFacts&) {
        return std::string("/api/reports/revenue-summary?from=2025-01-01&to=2025-12-31");
    });
}

void BM_StaffEarningsOverAYearOf100000Tickets(benchmark::State& state) {
    runReportBench(state, [](const bench::SalesYearFacts&) {
        return std::string("/api/reports/staff-earnings?from=2025-01-01&to=2025-12-31");
    });
}

} // namespace

BENCHMARK(BM_ZReportOfA500TicketSession)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(20));
BENCHMARK(BM_RevenueSummaryOverAYearOf100000Tickets)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(10));
BENCHMARK(BM_StaffEarningsOverAYearOf100000Tickets)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(10));

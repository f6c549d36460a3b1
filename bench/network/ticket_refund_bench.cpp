// A 20-line refund (every product line of a completed ticket, back to card and cash) through the whole
// pipeline, on a store of 10,000 completed tickets, in today's open session. Each iteration refunds a
// fresh ticket. Reports the 95th percentile as "p95_ms" (or the slowest as "max_ms" over fewer than 200
// refunds), and its ratio to one durable one-row commit on the same store, probed between the refunds,
// as "p95_per_commit" (or "max_per_commit"). "commit_p99_ms" (or "commit_max_ms") is the one-row
// commit's own tail: the disk's spread, which the ratio to the median commit does not take out.

#include "support/pipeline_driver.h"
#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"
#include "support/business_day.h"
#include "support/durable_commit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>
#include "support/smoke.h"

using namespace glimmerpad::network;

namespace {

const int kRefundBenchStoreTickets = glimmerpad::bench::sized(10000, 20);
const int kRefundBenchRuns = static_cast<int>(glimmerpad::bench::runs(200));
constexpr int kRefundBenchLines = 20;

// A completed ticket of `lines` product lines at 10.00, paid half by card and half in cash.
std::int64_t refundBenchTicket(glimmerpad::db::AppDatabase& db, int lines) {
    const double total = 10.0 * lines;
    db.execute("INSERT INTO tickets (status, created_at, subtotal, products_subtotal, total) "
               "VALUES ('completed', 0, 0, ?, ?)",
               {total, total});
    const auto id = std::get<std::int64_t>(*db.selectValue("SELECT last_insert_rowid()"));
    for (int i = 0; i < lines; ++i)
        db.execute("INSERT INTO ticket_products (ticket_id, product_id, product_name, price, quantity) "
                   "VALUES (?, 1, 'Gel', 10, 1)",
                   {id});
    db.execute("INSERT INTO payments (ticket_id, method, amount, paid_at) VALUES (?, 'credit_card', ?, 0)",
               {id, total / 2});
    db.execute("INSERT INTO payments (ticket_id, method, amount, paid_at) VALUES (?, 'cash', ?, 0)", {id, total / 2});
    return id;
}

void BM_RefundOf20LinesOn10000Tickets(benchmark::State& state) {

    QTemporaryDir dir;
    glimmerpad::db::AppDatabase database({dir.filePath("glimmerpad.db"), false});
    database.connection();
    std::vector<std::int64_t> targets;
    database.transaction([&] {
        database.execute("INSERT INTO categories (name, type) VALUES ('Retail', 'product')");
        database.execute("INSERT INTO products (name, price, category_id, stock, track_inventory) "
                         "VALUES ('Gel', 10, 1, 0, 1)");
        glimmerpad::bench::openTodaysSession(database);
        for (int i = 0; i < kRefundBenchStoreTickets - kRefundBenchRuns; ++i)
            refundBenchTicket(database, 2);
        for (int i = 0; i < kRefundBenchRuns; ++i)
            targets.push_back(refundBenchTicket(database, kRefundBenchLines));
    });

    glimmerpad::device::InMemoryDevicePreferences prefs;
    ApiServerOptions options;
    options.dataDirectory = dir.path();
    options.obsLogger = glimmerpad::obs::ObsLogger::open(dir.path(), prefs, "dev-bench");
    ApiServerHost host(database, options);
    auto deps = host.server().deps();
    auto pipeline = buildPipeline(deps);
    const std::string lan = host.lanAuth().mintSession("bench-device").token;
    const std::string token =
        deps.actionTokens->mint({glimmerpad::Permission::refundOrder}, true, 1, std::chrono::hours(12)).token;

    glimmerpad::bench::CommitProbe commits(database);
    std::vector<double> millis;
    int answered = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        if (next >= targets.size()) {
            state.SkipWithError("more iterations than prepared tickets");
            return;
        }
        state.PauseTiming();
        commits.probe();
        state.ResumeTiming();
        const std::int64_t ticket = targets[next++];
        nlohmann::json lines = nlohmann::json::array();
        for (const auto& row : database.select("SELECT id FROM ticket_products WHERE ticket_id = ?", {ticket}))
            lines.push_back({{"sourceType", "product"}, {"sourceId", std::get<std::int64_t>(row.front())}, {"quantity", 1}});
        HttpRequest refund;
        refund.method = "POST";
        refund.path = "/api/tickets/" + std::to_string(ticket) + "/refunds";
        refund.headers.set("Authorization", "Bearer " + lan);
        refund.headers.set("X-Action-Token", token);
        refund.headers.set("Idempotency-Key", "bench-refund-" + std::to_string(ticket));
        refund.body = nlohmann::json{{"kind", "line"}, {"lines", lines}}.dump();
        const auto start = std::chrono::steady_clock::now();
        answered += glimmerpad::bench::handleThroughPipeline(*pipeline, refund).status == 200;
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (answered != static_cast<int>(state.iterations())) {
        state.SkipWithError("a refund was not answered 200");
        return;
    }
    const auto tail = glimmerpad::bench::reportTail(state, millis, 95);
    const auto commit = commits.result();
    state.counters["commit_ms"] = commit.median;
    state.counters["commit_" + commit.tail.name + "_ms"] = commit.tail.millis;
    state.counters[tail.name + "_per_commit"] = tail.millis / commit.median;
}

} // namespace

BENCHMARK(BM_RefundOf20LinesOn10000Tickets)->Unit(benchmark::kMillisecond)->Iterations(kRefundBenchRuns);

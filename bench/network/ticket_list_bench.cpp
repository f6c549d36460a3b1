// The ticket read side on large demonstration stores: the whole list route (hydration of every ticket
// in one batch, totals and the reply's JSON text) and the hydration of a page of tickets.

#include "core/database/app_database.h"
#include "core/storage/store_files.h"
#include "core/sales/ticket_hydration.h"
#include "core/tickets/ticket_reads.h"
#include "support/demo_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include "support/smoke.h"

using namespace glimmerpad;

namespace {

// A private copy of the cached store of at least `tickets` tickets, opened on this thread.
std::unique_ptr<db::AppDatabase> ticketBenchStore(QTemporaryDir& dir, std::int64_t tickets) {
    const QString path = dir.filePath(QStringLiteral("tickets.db"));
    storage::copyStoreFiles(bench::cachedDemoStore(tickets), path);
    auto store = std::make_unique<db::AppDatabase>(db::AppDatabase::Options{path, false});
    store->connection();
    return store;
}

} // namespace

// Every ticket of the store (no filter, newest first), as GET /api/tickets answers it.
static void BM_TicketListAll(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = ticketBenchStore(dir, state.range(0));
    const network::TicketListQuery query;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string reply = network::listTicketsJson(*store, query);
        bytes = reply.size();
        benchmark::DoNotOptimize(reply);
    }
    state.counters["tickets"] = static_cast<double>(store->tickets().countWhere(db::Where("status <> 'merged'")));
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TicketListAll)->Arg(bench::sized(5'000, 40))->Arg(bench::sized(100'000, 80))->Unit(benchmark::kMillisecond)->Iterations(bench::runs(3));

// A list of 5,000 tickets out of a store of 100,000 (a date window), as the ticket screen asks it (to
// the reply's text), with the hydration alone of the same tickets in the same run:
// "list_per_hydration" (goal: at most 2).
static void BM_TicketList5000Of100000(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = ticketBenchStore(dir, bench::sized(100'000, 80));
    const auto rows = store->tickets().selectAll("ORDER BY created_at DESC LIMIT " + std::to_string(bench::sized(5000, 40)));
    network::TicketListQuery query;
    query.from = rows.back().createdAt;
    double listMs = 0;
    double hydrationMs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const std::string reply = network::listTicketsJson(*store, query);
        listMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(reply);
        state.PauseTiming();
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(network::hydrateTickets(*store, rows));
        hydrationMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["tickets"] = static_cast<double>(rows.size());
    state.counters["hydration_ms"] = hydrationMs / static_cast<double>(state.iterations());
    state.counters["list_per_hydration"] = listMs / hydrationMs;
}
BENCHMARK(BM_TicketList5000Of100000)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(5));

// Hydration alone of a page of tickets.
static void BM_HydrateTickets(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = ticketBenchStore(dir, bench::sized(100'000, 80));
    const auto rows = store->tickets().selectAll("ORDER BY id DESC LIMIT " + std::to_string(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(network::hydrateTickets(*store, rows));
}
BENCHMARK(BM_HydrateTickets)->Arg(50)->Arg(bench::sized(5'000, 60))->Unit(benchmark::kMillisecond);

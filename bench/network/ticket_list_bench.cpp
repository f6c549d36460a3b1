// The ticket read side on large demonstration stores: the whole list route (hydration of every ticket
// in one batch, totals and the reply's JSON text) and the hydration of a page of tickets.

#include "core/database/app_database.h"
#include "core/database/tables/business_sessions_table.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/database/tables/exchanges_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/refunds_table.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/ticket_gift_cards_table.h"
#include "core/database/tables/ticket_notes_table.h"
#include "core/database/tables/ticket_packages_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/ticket_vouchers_table.h"
#include "core/database/tables/tip_allocations_table.h"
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

// The floor of hydrating `rows`: the rows that belong to those tickets, read once by their ticket
// (lines and their staff, customers, payments and card records, refunds, exchanges, package, gift card
// and certificate lines, notes, tip shares) and the tickets' sessions, as typed rows.
std::size_t readTicketRows(db::AppDatabase& store, const std::vector<db::Ticket>& rows) {
    std::vector<std::int64_t> ids, sessions;
    for (const auto& t : rows) {
        ids.push_back(t.id);
        if (t.sessionId)
            sessions.push_back(*t.sessionId);
    }
    const db::Where byTicket = network::inIds("ticket_id", ids);
    std::size_t read = 0;
    const auto lines = store.ticketServices().select(byTicket);
    std::vector<std::int64_t> lineIds;
    for (const auto& l : lines)
        lineIds.push_back(l.id);
    read += lines.size() + store.staffAssignments().select(network::inIds("ticket_service_id", lineIds)).size();
    read += store.ticketCustomers().select(byTicket).size() + store.ticketProducts().select(byTicket).size();
    read += store.payments().select(byTicket).size() + store.cardTransactions().select(byTicket).size();
    read += store.refunds().select(network::inIds("order_id", ids)).size();
    read += store.exchanges().select(network::inIds("order_id", ids)).size();
    read += store.ticketPackages().select(byTicket).size() + store.ticketGiftCards().select(byTicket).size();
    read += store.ticketVouchers().select(byTicket).size() + store.ticketNotes().select(byTicket).size();
    read += store.tipAllocations().select(byTicket).size();
    read += store.businessSessions().select(network::inIds("id", sessions)).size();
    return read;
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
// "list_per_hydration" (goal: at most 1.3).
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

// Hydration alone of a page of tickets, with the floor of the same tickets' row reads in the same run
// (readTicketRows): "rows_ms" and "hydration_per_rows" (goal for 50 tickets: at most 3).
static void BM_HydrateTickets(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = ticketBenchStore(dir, bench::sized(100'000, 80));
    const auto rows = store->tickets().selectAll("ORDER BY id DESC LIMIT " + std::to_string(state.range(0)));
    double hydrationMs = 0;
    double rowsMs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(network::hydrateTickets(*store, rows));
        hydrationMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(readTicketRows(*store, rows));
        rowsMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["rows_ms"] = rowsMs / static_cast<double>(state.iterations());
    state.counters["hydration_per_rows"] = hydrationMs / rowsMs;
}
BENCHMARK(BM_HydrateTickets)->Arg(50)->Arg(bench::sized(5'000, 60))->Unit(benchmark::kMillisecond);

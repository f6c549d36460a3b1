// The commission reversal ledgers over a month of tickets, as the staff commission reports load them:
// 3,000 completed tickets with seller product lines and staff assignments, amount refunds with frozen
// shares, line refunds and exchange returns among them.

#include "core/database/app_database.h"
#include "core/sales/commission_reversal.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include "support/smoke.h"

using namespace glimmerpad;

namespace {

// Fills an in-memory store with a synthetic month of tickets and times how long the product and
// the service reversal ledgers take to load for all of them. Each insert hands back its row id,
// which the constructor uses to hang lines, refunds and exchanges on their ticket. The collected
// ticket ids are then the loaders' input. Each benchmark builds its own store before its loop, so
// seeding is not measured.
std::int64_t ledgerBenchInsert(db::AppDatabase& store, const std::string& sql, const std::vector<db::SqlValue>& binds) {
    store.execute(sql, binds);
    // The id belongs to the connection's latest insert, so nothing may be inserted between the two
    // statements.
    return std::get<std::int64_t>(*store.selectValue("SELECT last_insert_rowid()"));
}

// The moduli 5, 7 and 11 overlap on purpose-built rows: ticket 0 gets all three kinds of reversal
// and ticket 35 both refunds. With 3,000 tickets that makes 600 amount refunds, 429 line refunds
// and 273 exchanges.
struct LedgerBenchStore {
    std::unique_ptr<db::AppDatabase> store = db::AppDatabase::inMemory(false);
    std::vector<std::int64_t> tickets;

    explicit LedgerBenchStore(int count) {
        // One transaction around the whole seeding spares a commit for every insert.
        store->transaction([&] {
            for (int i = 0; i < count; ++i) {
                // Tickets are 864 seconds apart, a hundredth of a day, so 3,000 of them span 30
                // days. The total of 120 is the service at 80 plus two product lines of 2 × 10.
                const auto t = ledgerBenchInsert(*store, "INSERT INTO tickets (status, total, created_at) VALUES ('completed', 120, ?)",
                                                 {std::int64_t{1'748'736'000} + i * 864});
                tickets.push_back(t);
                const auto line = ledgerBenchInsert(
                    *store, "INSERT INTO ticket_services (ticket_id, service_id, service_name, price, status) VALUES (?, 1, 'Cut', 80, 'completed')",
                    {t});
                ledgerBenchInsert(*store, "INSERT INTO staff_assignments (ticket_service_id, staff_id, ratio, commission_amount) VALUES (?, 1, 0.5, 16)", {line});
                ledgerBenchInsert(*store, "INSERT INTO staff_assignments (ticket_service_id, staff_id, ratio, commission_amount) VALUES (?, 2, 0.5, 16)", {line});
                std::vector<std::int64_t> products;
                for (int p = 0; p < 2; ++p)
                    products.push_back(ledgerBenchInsert(
                        *store,
                        "INSERT INTO ticket_products (ticket_id, product_id, product_name, price, quantity, seller_staff_id, commission_amount) "
                        "VALUES (?, 1, 'Oil', 10, 2, 1, 2)",
                        {t}));
                // This block must follow the product inserts, because the audit entry is keyed by
                // their row ids.
                if (i % 5 == 0) {
                    const auto refund = ledgerBenchInsert(
                        *store, "INSERT INTO refunds (order_id, kind, target, method, amount, created_at) VALUES (?, 'amount', 'original', 'cash', 30, ?)",
                        {t, std::int64_t{1'748'736'000} + i * 864 + 60});
                    nlohmann::ordered_json after{{"refundId", refund}};
                    after["commissionReversedCents"] = nlohmann::ordered_json::object();
                    nlohmann::ordered_json productShares = nlohmann::ordered_json::object();
                    // Each product row maps to the array [50, 200]; 200 equals the row's
                    // commission of 2 expressed in cents. The row id becomes a string because JSON
                    // object keys are strings.
                    for (const auto p : products)
                        productShares[std::to_string(p)] = {50, 200};
                    after["commissionReversedProductCents"] = productShares;
                    // The ids were collected in insertion order, so the last one is the ticket's
                    // highest product row.
                    after["commissionProductRowsUpTo"] = products.back();
                    ledgerBenchInsert(*store,
                                      "INSERT INTO audit_log (entity_type, entity_id, action, before_json, after_json, created_at) "
                                      "VALUES ('ticket', ?, 'refund', '{}', ?, 1)",
                                      {t, after.dump()});
                }
                // Returns one of the line's two units, hence half its value (10 of 20) and half
                // its commission (1 of 2).
                if (i % 7 == 0) {
                    const auto refund = ledgerBenchInsert(
                        *store, "INSERT INTO refunds (order_id, kind, target, method, amount, created_at) VALUES (?, 'line', 'original', 'cash', 10, ?)",
                        {t, std::int64_t{1'748'736'000} + i * 864 + 120});
                    ledgerBenchInsert(*store,
                                      "INSERT INTO refund_lines (refund_id, source_type, source_id, name, quantity, amount, commission_reversed_amount) "
                                      "VALUES (?, 'product', ?, 'Oil', 1, 10, 1)",
                                      {refund, products.front()});
                }
                // The exchange returns the ticket's last product row while the line refund takes
                // the first, so a ticket with both has them on different rows.
                if (i % 11 == 0) {
                    const auto exchange = ledgerBenchInsert(
                        *store, "INSERT INTO exchanges (order_id, returned_value, added_value, net_amount, net_method, created_at) VALUES (?, 10, 10, 0, 'cash', 1)",
                        {t});
                    ledgerBenchInsert(*store,
                                      "INSERT INTO exchange_lines (exchange_id, direction, source_type, source_id, product_id, name, quantity, price, amount) "
                                      "VALUES (?, 'return', 'product', ?, 1, 'Oil', 1, 10, 10)",
                                      {exchange, products.back()});
                }
            }
        });
    }
};

} // namespace

static void BM_ProductReversalLedgerMonth(benchmark::State& state) {
    LedgerBenchStore s(static_cast<int>(state.range(0)));
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto ledger = network::loadProductReversalLedger(*s.store, s.tickets);
        rows = ledger.totals.size();
        benchmark::DoNotOptimize(ledger);
    }
    // Reports the size of the last loaded ledger, as every iteration reads the same unchanged
    // store.
    state.counters["sellerRows"] = static_cast<double>(rows);
}
// The argument arrives as state.range(0), the ticket count. The fixed iteration count also keeps
// the library from calling the function repeatedly, and reseeding, to find one.
BENCHMARK(BM_ProductReversalLedgerMonth)->Arg(glimmerpad::bench::sized(3'000, 30))->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(5));

// The seeded line refunds and returns name product rows only, and the amount refunds carry an
// empty service map, so no seeded reversal points at a service line.
static void BM_ServiceReversalLedgerMonth(benchmark::State& state) {
    LedgerBenchStore s(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto ledger = network::loadServiceReversalLedger(*s.store, s.tickets);
        benchmark::DoNotOptimize(ledger);
    }
}
BENCHMARK(BM_ServiceReversalLedgerMonth)->Arg(glimmerpad::bench::sized(3'000, 30))->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(5));

// The gift certificate reads on a large store: the whole certificate list as GET /api/vouchers
// answers it (goal: 20,000 certificates under 300 ms, and within 1.5x its SQL floor: "per_sql") and a
// year's certificate figures of the revenue summary (goal: 100,000 tickets under 100 ms).

#include "core/database/app_database.h"
#include "core/reports/report_reads.h"
#include "core/stored_value/voucher_figures.h"
#include "core/stored_value/voucher_routes.h"
#include "support/smoke.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace glimmerpad;

namespace {

// `tickets` completed sales, every fifth selling a certificate; a third of those redeemed on a later
// ticket and a tenth refunded. Sales are spread over the year before 2026-01-01.
std::unique_ptr<db::AppDatabase> voucherBenchStore(std::int64_t tickets, std::int64_t certificates) {
    auto store = db::AppDatabase::inMemory(false);
    const std::int64_t yearStart = 1735689600; // 2025-01-01 UTC
    // One transaction holds the whole seeding, so the many inserts do not each commit on their
    // own.
    store->transaction([&] {
        store->execute("INSERT INTO staff (name, pin) VALUES ('Sally', '4101')");
        store->execute("INSERT INTO service_packages (name, type, total_sessions, service_id, price, is_certificate) "
                       "VALUES ('Cut gift', 'sessions', 1, 1, 50, 1)");
        // Tickets are 300 seconds apart: 100,000 of them cover 30,000,000 seconds, about 347 days,
        // and so stay inside the year. The code below uses `i` as the ticket's id, which relies on
        // the table starting empty.
        for (std::int64_t i = 1; i <= tickets; ++i)
            store->execute("INSERT INTO tickets (status, total, order_number, created_at, updated_at) "
                           "VALUES ('completed', 50, ?, ?, ?)",
                           {i, yearStart + i * 300, yearStart + i * 300});
        for (std::int64_t i = 1; i <= certificates; ++i) {
            // Picks every fifth ticket: certificate 1 goes on ticket 5 and certificate 20,000 on
            // ticket 100,000. Beyond a fifth of the tickets the modulo wraps round, so certificate
            // 20,001 would share ticket 5.
            const std::int64_t ticket = (i * 5 - 1) % tickets + 1;
            const std::int64_t at = yearStart + ticket * 300;
            store->execute("INSERT INTO ticket_vouchers (ticket_id, package_id, code, price, service_id, name, tax) "
                           "VALUES (?, 1, ?, 50, 1, 'Cut gift', 0)",
                           {ticket, "GC-" + std::to_string(i)});
            // Has to be read before the next insert, which replaces the last row id. The
            // certificate row needs this id to point at its sales line.
            const std::int64_t line = std::get<std::int64_t>(*store->selectValue("SELECT last_insert_rowid()"));
            // The test for 10 comes first, so certificate 30 is void although it also divides by
            // 3. Of 20,000 certificates, 2,000 are void, 6,000 redeemed and 12,000 unused.
            const char* status = i % 10 == 0 ? "void" : i % 3 == 0 ? "redeemed" : "unused";
            store->execute("INSERT INTO vouchers (code, package_id, service_id, name, price, tax, ticket_id, "
                           "ticket_voucher_id, seller_staff_id, sold_at, status) VALUES (?, 1, 1, 'Cut gift', 50, 0, "
                           "?, ?, 1, ?, ?)",
                           {"GC-" + std::to_string(i), ticket, line, at, std::string(status)});
            const std::int64_t voucher = std::get<std::int64_t>(*store->selectValue("SELECT last_insert_rowid()"));
            store->execute("INSERT INTO voucher_transactions (voucher_id, type, ticket_id, created_at) "
                           "VALUES (?, 'sale', ?, ?)",
                           {voucher, ticket, at});
            // A certificate that is no longer unused gets a second ledger row, 60 seconds after
            // its sale and on the same ticket: "refund" for a void one, "redeem" for a redeemed
            // one.
            if (std::string(status) != "unused")
                store->execute("INSERT INTO voucher_transactions (voucher_id, type, ticket_id, created_at) "
                               "VALUES (?, ?, ?, ?)",
                               {voucher, std::string(status) == "void" ? "refund" : "redeem", ticket, at + 60});
        }
    });
    return store;
}

// The floor of the list: the statements it runs (the certificates, then their tickets, sellers and
// redeeming customers, the open tickets staging them and the refunded ones), their rows read and
// nothing written.
std::size_t voucherListSql(db::AppDatabase& store) {
    // The same select and order as in `voucherListReply`, so the floor and the reply start from
    // the same rows.
    const auto rows = store.vouchers().select(db::Where::all(), "ORDER BY sold_at DESC, id DESC");
    // The ids travel as the text of one JSON array, which `json_each` unpacks inside SQLite. Each
    // statement then has a single bound value however many certificates there are, and an empty
    // store gives "[]", which matches nothing.
    nlohmann::json idList = nlohmann::json::array();
    for (const auto& v : rows)
        idList.push_back(v.id);
    const std::vector<db::SqlValue> ids{db::SqlValue(idList.dump())};
    // Adds up the rows of all the statements. The caller passes the sum to `DoNotOptimize`, so the
    // reads have a result that is used.
    std::size_t read = rows.size();
    // The left joins keep a certificate that has no redemption line, seller or ticket. The seeding
    // sets no `redeemed_ticket_service_id`, so the redemption columns come back null here. The
    // inner select takes the first customer by row id, which keeps a ticket with several customers
    // to one row.
    read += store
                .select("SELECT v.id, st.order_number, rs.ticket_id, rt.order_number, "
                        "(SELECT c.name FROM ticket_customers tc JOIN customers c ON c.id = tc.customer_id "
                        " WHERE tc.ticket_id = rs.ticket_id ORDER BY tc.id LIMIT 1), sf.name "
                        "FROM vouchers v "
                        "LEFT JOIN tickets st ON st.id = v.ticket_id "
                        "LEFT JOIN ticket_services rs ON rs.id = v.redeemed_ticket_service_id "
                        "LEFT JOIN tickets rt ON rt.id = rs.ticket_id "
                        "LEFT JOIN staff sf ON sf.id = v.seller_staff_id "
                        "WHERE v.id IN (SELECT value FROM json_each(?))",
                        ids)
                .size();
    // Finds certificates placed on a line of a ticket still open, leaving out lines whose
    // redemption is already in the ledger. The seeded tickets are all completed, so this measures
    // the lookup and returns no rows.
    read += store
                .select("SELECT s.voucher_id, t.order_number FROM ticket_services s JOIN tickets t ON t.id = s.ticket_id "
                        "WHERE s.voucher_id IN (SELECT value FROM json_each(?)) AND t.status IN ('waiting', "
                        "'in_service', 'ready') AND NOT EXISTS (SELECT 1 FROM voucher_transactions x WHERE "
                        "x.ticket_id = s.ticket_id AND x.type = 'redeem' AND x.ticket_service_id = s.id AND "
                        "x.voucher_id = s.voucher_id) ORDER BY s.id",
                        ids)
                .size();
    // DISTINCT gives a certificate one row even if its ledger holds several refunds.
    read += store
                .select("SELECT DISTINCT x.voucher_id FROM voucher_transactions x WHERE x.type = 'refund' "
                        "AND x.voucher_id IN (SELECT value FROM json_each(?))",
                        ids)
                .size();
    return read;
}

// The reply of GET /api/vouchers without a filter.
std::string voucherListReply(db::AppDatabase& store) {
    const auto rows = store.vouchers().select(db::Where::all(), "ORDER BY sold_at DESC, id DESC");
    return stored_value::enrichedVouchersText(store, rows);
}

} // namespace

// Measures the list reply and its SQL floor in turn on one store. The floor runs with the timer
// paused, so the reported time is the reply's alone, and both are also clocked by hand to give the
// ratio.
static void BM_VoucherListAll(benchmark::State& state) {
    // Five tickets to a certificate, which is what keeps each certificate on a ticket of its own
    // in the seeding.
    auto store = voucherBenchStore(bench::sized<std::int64_t>(100'000, 100), bench::sized<std::int64_t>(20'000, 20));
    std::size_t bytes = 0;
    double listMs = 0;
    double sqlMs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const std::string reply = voucherListReply(*store);
        listMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        bytes = reply.size();
        benchmark::DoNotOptimize(reply);
        state.PauseTiming();
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(voucherListSql(*store));
        sqlMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["certificates"] = static_cast<double>(store->vouchers().countWhere(db::Where::all()));
    state.counters["reply_bytes"] = static_cast<double>(bytes);
    // The average over the iterations, whereas "reply_bytes" is the size of the last reply.
    state.counters["sql_ms"] = sqlMs / static_cast<double>(state.iterations());
    // A ratio of the two sums, each over the same number of iterations: 300 ms of replies against
    // 200 ms of SQL gives 1.5.
    state.counters["per_sql"] = listMs / sqlMs;
}
BENCHMARK(BM_VoucherListAll)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(5));

// Times the certificate figures alone: the store, the list of ticket ids and the window are all
// prepared before the loop.
static void BM_VoucherYearFigures(benchmark::State& state) {
    const std::int64_t tickets = bench::sized<std::int64_t>(100'000, 100);
    auto store = voucherBenchStore(tickets, tickets / 5);
    // The seeded tickets have the ids 1 to `tickets`, so the list is counted out instead of
    // queried.
    std::vector<std::int64_t> ids;
    for (std::int64_t i = 1; i <= tickets; ++i)
        ids.push_back(i);
    // The bounds are 31,536,000 seconds apart, exactly 365 days from 2025-01-01 UTC. They must
    // keep enclosing the dates `voucherBenchStore` writes, or the figures would cover fewer sales.
    reports::ReportWindow year{db::DateTime::fromSecsSinceEpoch(1735689600),
                               db::DateTime::fromSecsSinceEpoch(1767225600)};
    for (auto _ : state)
        benchmark::DoNotOptimize(stored_value::voucherRangeFigures(*store, year, ids));
    state.counters["tickets"] = static_cast<double>(tickets);
}
BENCHMARK(BM_VoucherYearFigures)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(5));

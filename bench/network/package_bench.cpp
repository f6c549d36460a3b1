// A customer's packages and a package refund through the whole pipeline.
//
// BM_CustomerPackages: one customer's 30 packages (10 with a daily and weekly limit, so each of those
// counts its redemptions of the day and week) on a store of 100,000 ledger rows; reports "p99_ms"
// (goal: under 20).
// BM_PackageRefundWithCardAndCash: the refund of a package sold on a ticket paid by card and in cash
// (a card reversal reported), on a store of 100,000 tickets, in today's open session; each of 1,000
// iterations refunds a fresh package. Reports "p50_ms" and "p99_ms", and their ratios to the floor of
// the same work, "p50_per_rows" (goal: at most 1.3) and "p99_per_rows" (goal: at most 1.5). The floor,
// "rows_p50_ms"/"rows_p99_ms", is one transaction writing the rows a refund writes (the package, its
// ledger row, two refund rows, two payment legs, the card reversal, the audit row and the idempotency
// record, with their outbox rows) through prepared statements, and one commit. "commit_ms" and
// "commit_p99_ms" are one durable one-row commit on the same store, probed between the refunds: the
// disk the refunds met. (Over fewer samples, a smoke run, the tails are named "max".)

#include "support/pipeline_driver.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/device/device_preferences.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"
#include "support/business_day.h"
#include "support/durable_commit.h"
#include "support/file_store_server.h"
#include "support/smoke.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace glimmerpad::network;

namespace {

// Times two requests against a file-backed server, a package listing and a package refund, each on
// a store seeded in one transaction before the server starts. Request building stays outside the
// sampled time, and a wrong answer makes the benchmark fail without its counters. The refund run
// consumes a list of prepared package ids, one for an iteration, and then hands the same list to a
// replay that writes comparable rows directly. Dividing the two sets of times sets the cost of the
// pipeline against that of the writes and the commit.
const int kPackageLedgerRows = glimmerpad::bench::sized(100000, 300);
const int kPackageStoreTickets = glimmerpad::bench::sized(100000, 40);
// Sets both the number of refund iterations and the number of packages prepared for them, so the
// two stay equal; it should not exceed kPackageStoreTickets, from whose last tickets the packages
// come.
const int kPackageRuns = static_cast<int>(glimmerpad::bench::runs(1000));
constexpr int kCustomerPackages = 30;
// With kCustomerPackages this makes 300 packages, so 100,000 ledger rows give each one 333 or 334.
constexpr int kOtherPackages = 270;

using PackageBenchServer = glimmerpad::bench::FileStoreServer;

// Seeds ten customers with their packages and ledger, then lists the packages of customer 1
// repeatedly; the customer ids 1 to 10 and the package id 1 written as literals rely on the store
// starting out without such rows.
void BM_CustomerPackages(benchmark::State& state) {
    PackageBenchServer s;
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    s.database.transaction([&] {
        s.database.execute("INSERT INTO service_packages (name, type, price) VALUES ('Ten facials', 'sessions', 100)");
        for (int c = 0; c < 10; ++c)
            s.database.execute("INSERT INTO customers (name) VALUES (?)", {"Customer " + std::to_string(c)});
        // Ids in insertion order, from which the ledger rows below take their package by i modulo
        // the size: row 301 goes to packages[1]. The recent tenth of those rows is at most 140
        // hours old, inside a week; the others are 8 to 407 days old.
        std::vector<std::int64_t> packages;
        for (int i = 0; i < kCustomerPackages + kOtherPackages; ++i) {
            // The first 30 belong to customer 1; the other 270 go round customers 2 to 10, so i =
            // 30 gives 2 + 30 % 9 = 5.
            const bool mine = i < kCustomerPackages;
            // True for i = 0, 3 and so on to 27, ten packages; the rest bind NULL for both limits.
            const bool limited = mine && i % 3 == 0;
            s.database.execute(
                "INSERT INTO customer_packages (customer_id, package_id, name, type, paid_amount, total_sessions, "
                "remaining_sessions, daily_limit, weekly_limit, purchased_at) VALUES (?, 1, 'Ten facials', 'sessions', "
                "100, 10, 5, ?, ?, ?)",
                {std::int64_t{mine ? 1 : 2 + i % 9}, limited ? glimmerpad::db::SqlValue(std::int64_t{1}) : nullptr,
                 limited ? glimmerpad::db::SqlValue(std::int64_t{5}) : nullptr, now - 86400 * (i % 300)});
            packages.push_back(s.lastId());
        }
        // The ledger spread over every package, a tenth of it in the last week.
        for (int i = 0; i < kPackageLedgerRows; ++i)
            s.database.execute("INSERT INTO customer_package_transactions (customer_package_id, type, created_at) "
                               "VALUES (?, ?, ?)",
                               {packages[static_cast<std::size_t>(i) % packages.size()],
                                std::string(i % 7 == 0 ? "redeem_reversal" : "redeem"),
                                i % 10 == 0 ? now - 3600 * (i % 150) : now - 86400 * (8 + i % 400)});
    });
    s.start(glimmerpad::Permission::adjustPackage);
    std::vector<double> millis;
    int answered = 0;
    for (auto _ : state) {
        HttpRequest r = s.request("GET", "/api/customers/1/packages");
        r.query = "includeInactive=true";
        const auto start = std::chrono::steady_clock::now();
        const auto reply = glimmerpad::bench::handleThroughPipeline(*s.pipeline, r);
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // The status is tested first, so a failed reply's body is never parsed; a success counts
        // only with exactly 30 packages.
        answered += reply.status == 200 && nlohmann::json::parse(reply.body).size() == kCustomerPackages;
    }
    if (answered != static_cast<int>(state.iterations())) {
        state.SkipWithError("a listing was not answered with the customer's packages");
        return;
    }
    state.counters["p50_ms"] = glimmerpad::bench::percentileMillis(millis, 50);
    glimmerpad::bench::reportTail(state, millis, 99);
}

// One transaction per refunded package writing what its refund wrote, timed to its commit.
std::vector<double> sameRowsMillis(glimmerpad::db::AppDatabase& store, const std::vector<std::int64_t>& refunded,
                                   std::size_t count) {
    using glimmerpad::db::SqlValue;
    const std::int64_t at = QDateTime::currentSecsSinceEpoch();
    std::vector<double> millis;
    for (std::size_t i = 0; i < count; ++i) {
        // count must not exceed refunded.size(), as the index is unchecked; the caller passes the
        // number of refunds it sent.
        const std::int64_t id = refunded[i];
        // Looked up before the clock starts, so the floor holds the writes and not this read.
        const auto ticket = std::get<std::int64_t>(
            *store.selectValue("SELECT ticket_id FROM customer_packages WHERE id = ?", {id}));
        // Unique per package, and with a prefix other than that of the refunds' own keys, so the
        // rows inserted below do not collide with theirs.
        const std::string key = "bench-same-rows-" + std::to_string(id);
        const auto start = std::chrono::steady_clock::now();
        store.transaction([&] {
            // The package is already refunded by now, but the version still rises by one, so the
            // row is truly rewritten.
            store.execute("UPDATE customer_packages SET remaining_sessions = 0, status = 'refunded', updated_at = ?, "
                          "device_id = 'bench-device', version = version + 1, synced_to_cloud = 0 WHERE id = ?",
                          {at, id});
            store.execute("INSERT INTO customer_package_transactions (customer_package_id, type, sessions_delta, "
                          "sessions_after, refund_amount, clawback_amount, staff_id, session_id, note, created_at, "
                          "device_id) VALUES (?, 'refund', -10, 0, 100.0, 0.0, 1, 2, NULL, ?, 'bench-device')",
                          {id, at});
            // Splits the 100 as it was paid, 60 by card and 40 in cash, giving two refund rows and
            // two payment rows.
            for (const auto& [method, amount] : {std::pair{"credit_card", 60.0}, std::pair{"cash", 40.0}}) {
                store.execute("INSERT INTO refunds (order_id, kind, target, method, amount, actor_staff_id, "
                              "created_at, device_id, session_id) VALUES (?, 'package', 'original', ?, ?, 1, ?, "
                              "'bench-device', 2)",
                              {ticket, std::string(method), amount, at});
                store.execute("INSERT INTO payments (ticket_id, method, amount, paid_at, session_id, adjustment) "
                              "VALUES (?, ?, ?, ?, 2, 0.0)",
                              {ticket, std::string(method), -amount, at});
                // The exact comparison holds because amount is the literal 60.0, never a computed
                // value; it picks the card leg alone, so one card row is written per package.
                if (amount == 60.0)
                    store.execute("INSERT INTO card_transactions (ticket_id, merchant_order_no, trans_type, amount, "
                                  "created_at) VALUES (?, ?, 'refund', 60.0, ?)",
                                  {ticket, key, at});
            }
            // The JSON is constant text, so no serialization is timed along with the writes.
            store.execute("INSERT INTO audit_log (entity_type, entity_id, action, actor_staff_id, reason, before_json, "
                          "after_json, created_at, device_id) VALUES ('servicePackage', ?, 'package_refunded', 1, "
                          "NULL, '{\"status\":\"active\",\"remainingSessions\":10,\"remainingValue\":null}', "
                          "'{\"status\":\"refunded\",\"refundAmount\":100.0,\"clawbackAmount\":0.0,"
                          "\"bookOnly\":false,\"reversalMerchantOrderNo\":\"R-1\"}', ?, 'bench-device')",
                          {id, at});
            store.execute("INSERT INTO idempotency_keys (key, response_json, status_code, created_at, store_id, "
                          "command_hash, mutation_epoch, actor_staff_id, required_permission, target_ids_json, "
                          "outcome) VALUES (?, '{\"ok\":true}', 200, ?, 'local', "
                          "'094abeef6cb05ee224c7436afc5f93ce6d4543bff7f5003f675b0d477dc2c39c', "
                          "'0a93098d-31a3-48da-832f-bf04baddfe9d', 1, 'adjustPackage', ?, 'applied')",
                          {key, at, "[\"customer_package:" + std::to_string(id) + "\"]"});
        });
        // Taken after transaction() returns, so the commit is part of the sample.
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return millis;
}

// Prepares one paid package per iteration at the end of the ticket table, refunds each once, then
// times the bare writes for the same packages. The seed must finish before start(), and the replay
// must come after the refunds, because it marks the packages refunded.
void BM_PackageRefundWithCardAndCash(benchmark::State& state) {
    PackageBenchServer s;
    std::vector<std::int64_t> targets;
    s.database.transaction([&] {
        s.database.execute("INSERT INTO service_packages (name, type, price) VALUES ('Ten facials', 'sessions', 100)");
        s.database.execute("INSERT INTO customers (name, total_spend) VALUES ('Cara', 100000)");
        // The day's session is open already, so that no refund closes a day and opens the next.
        glimmerpad::bench::openTodaysSession(s.database);
        for (int i = 0; i < kPackageStoreTickets; ++i) {
            // Picks the last kPackageRuns tickets: with 100,000 tickets and 1,000 runs, those from
            // i = 99,000 on.
            const bool target = i >= kPackageStoreTickets - kPackageRuns;
            s.database.execute("INSERT INTO tickets (status, created_at, subtotal, total, package_subtotal) "
                               "VALUES ('completed', ?, 100, 100, 100)",
                               {std::int64_t{1000 + i}});
            // Kept now, because lastId() will name a payment after the next insert.
            const std::int64_t ticket = s.lastId();
            s.database.execute("INSERT INTO payments (ticket_id, method, amount, paid_at) VALUES (?, 'cash', 40, ?)",
                               {ticket, std::int64_t{1000 + i}});
            // The card payment goes in second, so that the lastId() read after it is the payment
            // the card sale refers to.
            s.database.execute("INSERT INTO payments (ticket_id, method, amount, paid_at) VALUES (?, 'credit_card', 60, ?)",
                               {ticket, std::int64_t{1000 + i}});
            const std::int64_t payment = s.lastId();
            s.database.execute("INSERT INTO card_transactions (ticket_id, payment_id, merchant_order_no, trans_type, "
                               "amount, created_at) VALUES (?, ?, ?, 'sale', 60, ?)",
                               {ticket, payment, "ORD-" + std::to_string(ticket), std::int64_t{1000 + i}});
            if (!target)
                continue;
            s.database.execute("INSERT INTO ticket_packages (ticket_id, package_id, customer_id, price, tax) "
                               "VALUES (?, 1, 1, 100, 0)",
                               {ticket});
            const std::int64_t line = s.lastId();
            s.database.execute("INSERT INTO customer_packages (customer_id, package_id, name, type, paid_amount, "
                               "total_sessions, remaining_sessions, ticket_id, ticket_package_id, purchased_at) "
                               "VALUES (1, 1, 'Ten facials', 'sessions', 100, 10, 10, ?, ?, 1000)",
                               {ticket, line});
            targets.push_back(s.lastId());
        }
    });
    s.start(glimmerpad::Permission::adjustPackage);
    glimmerpad::bench::CommitProbe commits(s.database);
    std::vector<double> millis;
    int answered = 0;
    // Index of the next unused package and, after the loop, the number refunded.
    std::size_t next = 0;
    for (auto _ : state) {
        // Guards the index below: there are fewer targets than iterations if the store has fewer
        // tickets than kPackageRuns.
        if (next >= targets.size()) {
            state.SkipWithError("more iterations than prepared packages");
            return;
        }
        // Pausing keeps the probe's commit out of the library's own time; the samples in millis
        // have their own clock and exclude it anyway.
        state.PauseTiming();
        commits.probe();
        state.ResumeTiming();
        const std::int64_t id = targets[next++];
        // The card takes back 60 of the 100, which leaves 40 for cash; the order number is unique
        // per package.
        const nlohmann::json body = {{"refundAmount", 100},
                                     {"clawbackAmount", 0},
                                     {"cardReversal", {{"merchantOrderNo", "R-" + std::to_string(id)}, {"amount", 60}}}};
        HttpRequest r = s.request("POST", "/api/customer-packages/" + std::to_string(id) + "/refund", body.dump());
        r.headers.set("Idempotency-Key", "bench-package-refund-" + std::to_string(id));
        const auto start = std::chrono::steady_clock::now();
        answered += glimmerpad::bench::handleThroughPipeline(*s.pipeline, r).status == 200;
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (answered != static_cast<int>(state.iterations())) {
        state.SkipWithError("a refund was not answered 200");
        return;
    }
    // Runs on the store as the refunds left it, for exactly as many packages, so both sets have
    // equal sample counts and name their tails alike.
    const std::vector<double> rows = sameRowsMillis(s.database, targets, next);
    const double p50 = glimmerpad::bench::percentileMillis(millis, 50);
    const double rowsP50 = glimmerpad::bench::percentileMillis(rows, 50);
    state.counters["p50_ms"] = p50;
    const auto tail = glimmerpad::bench::reportTail(state, millis, 99);
    state.counters["rows_p50_ms"] = rowsP50;
    const auto rowsTail = glimmerpad::bench::reportTail(state, rows, 99, "rows_");
    // A ratio, so a slow disk weighs on both sides: 6 ms over a 5 ms floor gives 1.2.
    state.counters["p50_per_rows"] = p50 / rowsP50;
    state.counters[tail.name + "_per_rows"] = tail.millis / rowsTail.millis;
    const auto commit = commits.result();
    state.counters["commit_ms"] = commit.median;
    state.counters["commit_" + commit.tail.name + "_ms"] = commit.tail.millis;
}

} // namespace

BENCHMARK(BM_CustomerPackages)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(200));
BENCHMARK(BM_PackageRefundWithCardAndCash)->Unit(benchmark::kMillisecond)->Iterations(kPackageRuns);

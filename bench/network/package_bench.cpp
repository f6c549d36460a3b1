// A customer's packages and a package refund through the whole pipeline.
//
// BM_CustomerPackages: one customer's 30 packages (10 with a daily and weekly limit, so each of those
// counts its redemptions of the day and week) on a store of 100,000 ledger rows; reports "p99_ms"
// (goal: under 20).
// BM_PackageRefundWithCardAndCash: the refund of a package sold on a ticket paid by card and in cash
// (a card reversal reported), on a store of 100,000 tickets; each iteration refunds a fresh package.
// Reports "p99_ms" and its ratio to one durable one-row commit on the same store in the same run as
// "p99_per_commit" (goal: at most 8); "commit_p99_ms" is the commit's own 99th percentile.

#include "support/pipeline_driver.h"
#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"
#include "support/durable_commit.h"
#include "support/smoke.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace glimmerpad::network;

namespace {

const int kPackageLedgerRows = glimmerpad::bench::sized(100000, 300);
const int kPackageStoreTickets = glimmerpad::bench::sized(100000, 40);
const int kPackageRuns = static_cast<int>(glimmerpad::bench::runs(100));
constexpr int kCustomerPackages = 30;
constexpr int kOtherPackages = 270;

struct PackageBenchServer {
    QTemporaryDir dir;
    glimmerpad::db::AppDatabase database{{dir.filePath("glimmerpad.db"), false}};
    glimmerpad::device::InMemoryDevicePreferences prefs;
    std::unique_ptr<ApiServerHost> host;
    std::shared_ptr<Pipeline> pipeline;
    std::string lan;
    std::string token;

    void start() {
        ApiServerOptions options;
        options.dataDirectory = dir.path();
        options.obsLogger = glimmerpad::obs::ObsLogger::open(dir.path(), prefs, "dev-bench");
        host = std::make_unique<ApiServerHost>(database, options);
        auto deps = host->server().deps();
        pipeline = buildPipeline(deps);
        lan = host->lanAuth().mintSession("bench-device").token;
        token = deps.actionTokens->mint({glimmerpad::Permission::adjustPackage}, true, 1, std::chrono::hours(12)).token;
    }
    HttpRequest request(const std::string& method, const std::string& path, const std::string& body = {}) const {
        HttpRequest r;
        r.method = method;
        r.path = path;
        r.body = body;
        r.headers.set("Authorization", "Bearer " + lan);
        r.headers.set("X-Action-Token", token);
        return r;
    }
    std::int64_t lastId() { return std::get<std::int64_t>(*database.selectValue("SELECT last_insert_rowid()")); }
};

void BM_CustomerPackages(benchmark::State& state) {
    PackageBenchServer s;
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    s.database.transaction([&] {
        s.database.execute("INSERT INTO service_packages (name, type, price) VALUES ('Ten facials', 'sessions', 100)");
        for (int c = 0; c < 10; ++c)
            s.database.execute("INSERT INTO customers (name) VALUES (?)", {"Customer " + std::to_string(c)});
        std::vector<std::int64_t> packages;
        for (int i = 0; i < kCustomerPackages + kOtherPackages; ++i) {
            const bool mine = i < kCustomerPackages;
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
    s.start();
    std::vector<double> millis;
    int answered = 0;
    for (auto _ : state) {
        HttpRequest r = s.request("GET", "/api/customers/1/packages");
        r.query = "includeInactive=true";
        const auto start = std::chrono::steady_clock::now();
        const auto reply = glimmerpad::bench::handleThroughPipeline(*s.pipeline, r);
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        answered += reply.status == 200 && nlohmann::json::parse(reply.body).size() == kCustomerPackages;
    }
    if (answered != static_cast<int>(state.iterations())) {
        state.SkipWithError("a listing was not answered with the customer's packages");
        return;
    }
    state.counters["p50_ms"] = glimmerpad::bench::percentileMillis(millis, 50);
    state.counters["p99_ms"] = glimmerpad::bench::percentileMillis(millis, 99);
}

void BM_PackageRefundWithCardAndCash(benchmark::State& state) {
    PackageBenchServer s;
    std::vector<std::int64_t> targets;
    s.database.transaction([&] {
        s.database.execute("INSERT INTO service_packages (name, type, price) VALUES ('Ten facials', 'sessions', 100)");
        s.database.execute("INSERT INTO customers (name, total_spend) VALUES ('Cara', 100000)");
        s.database.execute("INSERT INTO business_sessions (status, business_date, opened_at, open_trigger) "
                           "VALUES ('open', '2026-12-17', 0, 'manual')");
        for (int i = 0; i < kPackageStoreTickets; ++i) {
            const bool target = i >= kPackageStoreTickets - kPackageRuns;
            s.database.execute("INSERT INTO tickets (status, created_at, subtotal, total, package_subtotal) "
                               "VALUES ('completed', ?, 100, 100, 100)",
                               {std::int64_t{1000 + i}});
            const std::int64_t ticket = s.lastId();
            s.database.execute("INSERT INTO payments (ticket_id, method, amount, paid_at) VALUES (?, 'cash', 40, ?)",
                               {ticket, std::int64_t{1000 + i}});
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
    s.start();
    const auto commit = glimmerpad::bench::durableCommitMillis(s.database);
    std::vector<double> millis;
    int answered = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        if (next >= targets.size()) {
            state.SkipWithError("more iterations than prepared packages");
            return;
        }
        const std::int64_t id = targets[next++];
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
    const double p99 = glimmerpad::bench::percentileMillis(millis, 99);
    state.counters["p99_ms"] = p99;
    state.counters["commit_ms"] = commit.median;
    state.counters["commit_p99_ms"] = commit.p99;
    state.counters["p99_per_commit"] = p99 / commit.median;
}

} // namespace

BENCHMARK(BM_CustomerPackages)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(200));
BENCHMARK(BM_PackageRefundWithCardAndCash)->Unit(benchmark::kMillisecond)->Iterations(kPackageRuns);

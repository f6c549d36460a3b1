// The checkout of a 20-line ticket (14 services, 6 products) paid in three legs (cash, store credit,
// card) through the whole pipeline, idempotency receipt included, on a store of 100,000 tickets. Each
// iteration settles a fresh ticket in today's open session; writing it is not timed. Reports the tail of
// the timed requests as "p99_ms" (or "max_ms" over fewer than 1,000 checkouts), and its ratio to one
// durable one-row commit on the same store, probed between the checkouts, as "p99_per_commit" (or
// "max_per_commit"). "commit_p99_ms" (or "commit_max_ms") is the one-row commit's own tail: the disk's
// spread, which the ratio to the median commit does not take out. "cpu_ms" is the CPU time of the
// process per checkout; "floor_cpu_ms" the CPU time of writing the same rows through prepared
// statements in one transaction that commits (SameRowsFloor, run between the checkouts), and
// "cpu_per_floor" their ratio (goal: at most 1.5).

#include "support/pipeline_driver.h"
#include "core/database/app_database.h"
#include "core/storage/store_files.h"
#include "core/device/device_preferences.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"
#include "support/demo_store.h"
#include "support/business_day.h"
#include "support/durable_commit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>
#include "support/smoke.h"

using namespace glimmerpad;
using namespace glimmerpad::network;

namespace {

std::int64_t checkoutBenchId(db::AppDatabase& store, const std::string& sql) {
    const auto value = store.selectValue(sql);
    return value && std::holds_alternative<std::int64_t>(*value) ? std::get<std::int64_t>(*value) : 0;
}

struct CheckoutBenchSale {
    std::int64_t staff = 0;
    std::int64_t customer = 0;
    std::vector<std::int64_t> services;
    std::int64_t product = 0;
};

// A waiting ticket of 14 service lines (one staff member each) and 6 product lines.
std::int64_t checkoutBenchTicket(db::AppDatabase& store, const CheckoutBenchSale& sale) {
    store.execute("INSERT INTO tickets (status, created_at, updated_at) VALUES ('waiting', 1, 1)");
    const std::int64_t ticket = checkoutBenchId(store, "SELECT last_insert_rowid()");
    store.execute("INSERT INTO ticket_customers (ticket_id, customer_id) VALUES (?, ?)", {ticket, sale.customer});
    for (int i = 0; i < 14; ++i) {
        const std::int64_t service = sale.services[static_cast<std::size_t>(i) % sale.services.size()];
        store.execute("INSERT INTO ticket_services (ticket_id, service_id, service_name, price, status) "
                      "VALUES (?, ?, 'Service', ?, 'in_service')",
                      {ticket, service, 30.0 + i});
        const std::int64_t line = checkoutBenchId(store, "SELECT last_insert_rowid()");
        store.execute("INSERT INTO staff_assignments (ticket_service_id, staff_id, ratio) VALUES (?, ?, 1)",
                      {line, sale.staff});
    }
    for (int i = 0; i < 6; ++i)
        store.execute("INSERT INTO ticket_products (ticket_id, product_id, product_name, price, quantity, "
                      "seller_staff_id) VALUES (?, ?, 'Product', ?, ?, ?)",
                      {ticket, sale.product, 12.5 + i, std::int64_t{1 + i % 3}, sale.staff});
    return ticket;
}

// The CPU time of the whole process so far (the request runs on the store thread as well as this one).
double processCpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The floor of one checkout: the statements that wrote a sample checkout's rows (its triggers'
// statements left to the triggers), each with the values it had, prepared once and run again in one
// transaction that commits. Between two runs the rows they added are taken out again (not timed), so
// that each run writes the same rows into the same tables.
class SameRowsFloor {
public:
    // Starts catching the write statements the store runs.
    explicit SameRowsFloor(db::AppDatabase& store) : store_(store), handle_(store.connection().database().getHandle()) {
        for (const auto& row : store_.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                             "'sqlite_%' AND sql NOT LIKE '%WITHOUT ROWID%'"))
            tables_.push_back(std::get<std::string>(row.at(0)));
        before_ = lastRowids();
        sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &SameRowsFloor::caught, this);
    }
    ~SameRowsFloor() {
        sqlite3_trace_v2(handle_, 0, nullptr, nullptr);
        for (sqlite3_stmt* s : prepared_)
            sqlite3_finalize(s);
    }
    SameRowsFloor(const SameRowsFloor&) = delete;
    SameRowsFloor& operator=(const SameRowsFloor&) = delete;

    // Stops catching and prepares what was caught; false when nothing was written.
    bool prepare() {
        sqlite3_trace_v2(handle_, 0, nullptr, nullptr);
        for (const std::string& sql : caught_) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
                return false;
            prepared_.push_back(s);
        }
        // The sample's own rows go, so that the first run writes them again as every later one does.
        takeOutRowsAfter(before_);
        return !prepared_.empty();
    }
    std::size_t statements() const { return prepared_.size(); }
    const std::string& error() const { return error_; }

    // One run, timed: its CPU time in milliseconds; false when a statement failed.
    bool run(double& cpuMillis) {
        const std::vector<std::int64_t> before = lastRowids();
        const double start = processCpuMillis();
        bool ok = sqlite3_exec(handle_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok)
            error_ = sqlite3_errmsg(handle_);
        for (std::size_t i = 0; ok && i < prepared_.size(); ++i) {
            const int rc = sqlite3_step(prepared_[i]);
            ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
            if (!ok)
                error_ = std::string(sqlite3_errmsg(handle_)) + " in " + caught_[i].substr(0, 160);
            sqlite3_reset(prepared_[i]);
        }
        ok = sqlite3_exec(handle_, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
        cpuMillis = processCpuMillis() - start;
        takeOutRowsAfter(before);
        return ok;
    }

private:
    static int caught(unsigned, void* self, void* stmt, void* text) {
        auto* floor = static_cast<SameRowsFloor*>(self);
        auto* s = static_cast<sqlite3_stmt*>(stmt);
        const char* sql = static_cast<const char*>(text);
        // A trigger's statements come as "-- TRIGGER name"; reads and transaction control are not writes.
        if (sqlite3_stmt_readonly(s) || (sql && std::strncmp(sql, "--", 2) == 0))
            return 0;
        if (char* expanded = sqlite3_expanded_sql(s)) {
            floor->caught_.emplace_back(expanded);
            sqlite3_free(expanded);
        }
        return 0;
    }
    std::vector<std::int64_t> lastRowids() {
        std::vector<std::int64_t> out;
        for (const auto& t : tables_)
            out.push_back(lastRowid(t));
        return out;
    }
    void takeOutRowsAfter(const std::vector<std::int64_t>& before) {
        for (std::size_t i = 0; i < tables_.size(); ++i)
            if (lastRowid(tables_[i]) > before[i])
                store_.execute("DELETE FROM \"" + tables_[i] + "\" WHERE rowid > ?", {before[i]});
    }
    std::int64_t lastRowid(const std::string& table) {
        const auto v = store_.selectValue("SELECT MAX(rowid) FROM \"" + table + "\"");
        return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : 0;
    }

    db::AppDatabase& store_;
    sqlite3* handle_;
    std::vector<std::string> caught_;
    std::vector<sqlite3_stmt*> prepared_;
    std::vector<std::string> tables_;
    std::vector<std::int64_t> before_;
    std::string error_;
};

} // namespace

static void BM_CheckoutOf20LinesIn3Legs(benchmark::State& state) {

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("glimmerpad.db"));
    storage::copyStoreFiles(bench::cachedDemoStore(state.range(0)), path);
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    db::AppDatabase store({path, false});
    store.connection();
    store.execute("UPDATE store_settings SET service_tax_rate = 0.05, product_tax_rate = 0.08, "
                  "pricing_adjustment_mode = 'surcharge', surcharge_rate = 0.03, discount_pin_threshold = 1");
    bench::openTodaysSession(store);
    CheckoutBenchSale sale;
    sale.staff = checkoutBenchId(store, "SELECT id FROM staff ORDER BY id LIMIT 1");
    sale.customer = checkoutBenchId(store, "SELECT id FROM customers ORDER BY id LIMIT 1");
    sale.product = checkoutBenchId(store, "SELECT id FROM products ORDER BY id LIMIT 1");
    for (const auto& row : store.select("SELECT id FROM services ORDER BY id LIMIT 14"))
        sale.services.push_back(std::get<std::int64_t>(row.at(0)));
    if (!sale.staff || !sale.customer || !sale.product || sale.services.empty()) {
        state.SkipWithError("the demonstration store lacks staff, customers or catalogue");
        return;
    }
    store.execute("UPDATE customers SET store_credit = 1000000 WHERE id = ?", {sale.customer});

    device::InMemoryDevicePreferences prefs;
    ApiServerOptions options;
    options.dataDirectory = dir.path();
    options.obsLogger = obs::ObsLogger::open(dir.path(), prefs, "dev-bench");
    ApiServerHost host(store, options);
    auto pipeline = buildPipeline(host.server().deps());
    const std::string lan = host.lanAuth().mintSession("bench-device").token;
    const auto request = [&](const std::string& path, const std::string& body, const std::string& key) {
        HttpRequest q;
        q.method = "POST";
        q.path = path;
        q.headers.set("Authorization", "Bearer " + lan);
        if (!key.empty())
            q.headers.set("Idempotency-Key", key);
        q.body = body;
        return q;
    };

    // Every ticket is the same sale, so one quote gives the total each checkout is shown.
    const std::int64_t sample = checkoutBenchTicket(store, sale);
    HttpRequest quoteRequest = request("/api/checkout/quote", nlohmann::json{{"ticketId", sample}}.dump(), {});
    const auto quoted = nlohmann::json::parse(glimmerpad::bench::handleThroughPipeline(*pipeline, quoteRequest).body, nullptr, false);
    if (!quoted.is_object() || !quoted.contains("total")) {
        state.SkipWithError("the quote of the sample ticket failed");
        return;
    }
    const double total = quoted["total"].get<double>();
    const double card = std::round((total - 50.0) * 100.0) / 100.0;
    const std::string body =
        nlohmann::json{{"payments",
                        {{{"method", "cash"}, {"amount", 30}, {"tendered", 40}},
                         {{"method", "store_credit"}, {"amount", 20}},
                         {{"method", "credit_card"},
                          {"amount", card},
                          {"card", {{"merchantOrderNo", "BENCH"}, {"transType", "sale"}}}}}},
                       {"quotedTotal", total}}
            .dump();

    // One more checkout of the same sale, its write statements caught for the floor.
    const std::int64_t floorTicket = checkoutBenchTicket(store, sale);
    std::string floorBody = body;
    floorBody.replace(floorBody.find("BENCH"), 5, "BENCH-" + std::to_string(floorTicket));
    HttpRequest floorCheckout = request("/api/tickets/" + std::to_string(floorTicket) + "/checkout", floorBody,
                                        "bench-" + std::to_string(floorTicket));
    SameRowsFloor floor(store);
    {
        if (glimmerpad::bench::handleThroughPipeline(*pipeline, floorCheckout).status != 200 || !floor.prepare()) {
            state.SkipWithError("the sample checkout for the floor failed");
            return;
        }
    }
    double floorCpuMillis = 0;
    bench::CommitProbe commits(store);
    std::vector<double> millis;
    double cpuMillis = 0;
    std::int64_t answered = 0;
    std::string refusal;
    for (auto _ : state) {
        state.PauseTiming();
        commits.probe();
        double floorCpu = 0;
        if (!floor.run(floorCpu)) {
            const std::string failed = "the floor's statements failed: " + floor.error();
            state.SkipWithError(failed.c_str());
            return;
        }
        floorCpuMillis += floorCpu;
        const std::int64_t ticket = checkoutBenchTicket(store, sale);
        // Card sales are journaled under their merchant order number, one per sale.
        std::string saleBody = body;
        saleBody.replace(saleBody.find("BENCH"), 5, "BENCH-" + std::to_string(ticket));
        HttpRequest checkout = request("/api/tickets/" + std::to_string(ticket) + "/checkout", saleBody,
                                       "bench-" + std::to_string(ticket));
        state.ResumeTiming();
        const double cpuBefore = processCpuMillis();
        const auto start = std::chrono::steady_clock::now();
        const HttpResponse answer = glimmerpad::bench::handleThroughPipeline(*pipeline, checkout);
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpuMillis += processCpuMillis() - cpuBefore;
        if (answer.status == 200)
            ++answered;
        else if (refusal.empty())
            refusal = std::to_string(answer.status) + " " + answer.body.substr(0, 200);
    }
    if (answered != static_cast<std::int64_t>(state.iterations())) {
        refusal = "a checkout was not answered 200: " + refusal;
        state.SkipWithError(refusal.c_str());
        return;
    }
    const auto tail = bench::reportTail(state, millis, 99);
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
    state.counters["cpu_ms"] = cpuMillis / static_cast<double>(state.iterations());
    state.counters["floor_cpu_ms"] = floorCpuMillis / static_cast<double>(state.iterations());
    state.counters["cpu_per_floor"] = cpuMillis / floorCpuMillis;
    state.counters["floor_statements"] = static_cast<double>(floor.statements());
    const auto commit = commits.result();
    state.counters["commit_ms"] = commit.median;
    state.counters["commit_" + commit.tail.name + "_ms"] = commit.tail.millis;
    state.counters[tail.name + "_per_commit"] = tail.millis / commit.median;
}
BENCHMARK(BM_CheckoutOf20LinesIn3Legs)->Arg(glimmerpad::bench::sized(100'000, 60))->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(1000));

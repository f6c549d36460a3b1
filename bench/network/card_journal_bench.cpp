// The card journal as GET /api/card-transactions answers it, through the whole pipeline, on a journal of
// 20,000 rows (goal: under 300 ms): sales over a year of tickets paid by card (some beside a cash leg,
// some with a tip), and the refunds and voids of some of them, each naming its sale.
//
// BM_CardJournalList: the whole journal; BM_CardJournalYear: the same rows asked for by a from/to
// range, so the reply carries its range summary too; BM_CardJournalFloor: the bare read and copy of the same
// rows and bytes, what the listing cannot go below. Each reports "p50_ms" and "p99_ms".

#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/api_server.h"
#include "core/observability/obs_logger.h"
#include "support/file_store_server.h"
#include "support/pipeline_driver.h"
#include "support/smoke.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace glimmerpad::network;

namespace {

const int kCardJournalRows = glimmerpad::bench::sized(20000, 60);
constexpr std::int64_t kCardJournalYearStart = 1735689600; // 2025-01-01 UTC

using CardJournalBenchServer = glimmerpad::bench::FileStoreServer;

HttpRequest journalRequest(const CardJournalBenchServer& s, const std::string& query) {
    HttpRequest r = s.request("GET", "/api/card-transactions");
    r.query = query;
    return r;
}

// Every tenth sale is refunded in part and every twenty-fifth voided, each a row of its own an hour
// later; every third ticket also took cash and every seventh sale carries a tip. Rows are spread over
// the year from 2025-01-01.
void fillCardJournal(CardJournalBenchServer& s) {
    s.database.transaction([&] {
        s.database.execute("INSERT INTO staff (name, pin) VALUES ('Sally', '4101')");
        int rows = 0;
        std::int64_t sale = 0;
        const std::int64_t step = 365LL * 86400 / kCardJournalRows;
        while (rows < kCardJournalRows) {
            ++sale;
            const std::int64_t at = kCardJournalYearStart + sale * step;
            const bool withCash = sale % 3 == 0;
            s.database.execute(
                "INSERT INTO tickets (status, order_number, subtotal, total, tip, created_at, updated_at) "
                "VALUES ('completed', ?, 80, 80, ?, ?, ?)",
                {sale, sale % 7 == 0 ? 8.0 : 0.0, at, at});
            const std::int64_t ticket = s.lastId();
            if (withCash)
                s.database.execute(
                    "INSERT INTO payments (ticket_id, method, amount, paid_at) VALUES (?, 'cash', 30, ?)",
                    {ticket, at});
            s.database.execute(
                "INSERT INTO payments (ticket_id, method, amount, paid_at) VALUES (?, 'credit_card', ?, ?)",
                {ticket, withCash ? 50.0 : 80.0, at});
            const std::int64_t payment = s.lastId();
            const std::string order = "SALE-" + std::to_string(sale);
            s.database.execute(
                "INSERT INTO card_transactions (ticket_id, payment_id, merchant_order_no, trans_type, trans_status, "
                "amount, tip_amount, card_brand, card_last4, auth_code, trans_no, created_at) "
                "VALUES (?, ?, ?, 'sale', 'approved', ?, ?, 'Visa', ?, ?, ?, ?)",
                {ticket, payment, order, withCash ? 50.0 : 80.0,
                 sale % 7 == 0 ? glimmerpad::db::SqlValue(8.0) : glimmerpad::db::SqlValue(nullptr),
                 std::to_string(1000 + sale % 9000), "A" + std::to_string(100000 + sale), std::to_string(sale), at});
            ++rows;
            const char* reversal = sale % 25 == 0 ? "void" : sale % 10 == 0 ? "refund" : nullptr;
            if (!reversal || rows >= kCardJournalRows)
                continue;
            s.database.execute(
                "INSERT INTO card_transactions (ticket_id, merchant_order_no, orig_merchant_order_no, trans_type, "
                "trans_status, amount, created_at) VALUES (?, ?, ?, ?, 'approved', ?, ?)",
                {ticket, std::string(reversal) + "-" + std::to_string(sale), order, std::string(reversal),
                 std::string(reversal) == "void" ? (withCash ? 50.0 : 80.0) : 20.0, at + 3600});
            ++rows;
        }
    });
}

void runCardJournal(benchmark::State& state, const std::string& query) {
    CardJournalBenchServer s;
    fillCardJournal(s);
    s.start(glimmerpad::Permission::accessCCtransaction);
    std::vector<double> millis;
    int answered = 0;
    std::string body;
    for (auto _ : state) {
        HttpRequest r = journalRequest(s, query);
        const auto start = std::chrono::steady_clock::now();
        auto reply = glimmerpad::bench::handleThroughPipeline(*s.pipeline, r);
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        answered += reply.status == 200;
        body = std::move(reply.body);
    }
    // The last reply read back once: every row of the journal is in it.
    if (answered != static_cast<int>(state.iterations()) ||
        nlohmann::json::parse(body).at("transactions").size() != static_cast<std::size_t>(kCardJournalRows)) {
        state.SkipWithError("a listing was not answered with the whole journal");
        return;
    }
    state.counters["rows"] = kCardJournalRows;
    state.counters["p50_ms"] = glimmerpad::bench::percentileMillis(millis, 50);
    glimmerpad::bench::reportTail(state, millis, 99);
}

void BM_CardJournalList(benchmark::State& state) {
    runCardJournal(state, "");
}

void BM_CardJournalYear(benchmark::State& state) {
    runCardJournal(state, "from=2024-12-31&to=2026-01-01");
}

// The floor under BM_CardJournalList: the same rows read by one bare SELECT of every column in the
// same order, and a reply of the same bytes copied out, with no derived figure and no JSON writing.
void BM_CardJournalFloor(benchmark::State& state) {
    CardJournalBenchServer s;
    fillCardJournal(s);
    s.start(glimmerpad::Permission::accessCCtransaction);
    HttpRequest first = journalRequest(s, "");
    const std::string reply = glimmerpad::bench::handleThroughPipeline(*s.pipeline, first).body;
    std::vector<double> millis;
    std::size_t read = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto rows = s.database.select("SELECT * FROM card_transactions ORDER BY created_at DESC, id DESC");
        std::string body(reply.size(), '\0');
        std::copy(reply.begin(), reply.end(), body.begin());
        benchmark::DoNotOptimize(body.data());
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        read = rows.size();
    }
    if (read != static_cast<std::size_t>(kCardJournalRows)) {
        state.SkipWithError("the bare read did not return the whole journal");
        return;
    }
    state.counters["rows"] = kCardJournalRows;
    state.counters["p50_ms"] = glimmerpad::bench::percentileMillis(millis, 50);
    glimmerpad::bench::reportTail(state, millis, 99);
}

} // namespace

BENCHMARK(BM_CardJournalFloor)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(20));
BENCHMARK(BM_CardJournalList)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(20));
BENCHMARK(BM_CardJournalYear)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(20));

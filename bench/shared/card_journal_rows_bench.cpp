// The card transactions screen's side of the card journal: reading a reply of 5,000 rows as the
// primary writes it and deriving what the list shows (the rows that have a bucket, the status filter,
// the four counts), goal under 20 ms; a change of the status filter over rows already read, goal under
// 2 ms. The read's floor is the JSON parser's own parse of the same bytes, measured beside it in the
// same iterations ("floor_p50_ms"; the goal is also at most twice that, "x_floor"); BM_CardJournalFloor
// is that parse alone and BM_CardJournalMemoryFloor only passes over the bytes once (the memory's
// speed). Each reports "p50_ms" and "p99_ms".

#include "features/card_transactions/data/card_transaction_dto.h"
#include "support/smoke.h"

#include <benchmark/benchmark.h>
#include "support/pipeline_driver.h"
#include <simdjson.h>

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace glimmerpad::card_transactions;

namespace {

const int kJournalRows = glimmerpad::bench::sized(5000, 40);

std::string money(std::int64_t cents) {
    const std::string whole = std::to_string(cents / 100);
    const std::int64_t part = cents % 100;
    return whole + "." + (part < 10 ? "0" : "") + std::to_string(part);
}

std::string text(const std::string& value) { return "\"" + value + "\""; }

// Rows with every member the primary writes, newest first: sales, a refund after every tenth sale
// and a void after every twenty-fifth, a tip on every seventh, a third of them settled.
std::string journalReply(int rows) {
    std::string out = R"({"transactions":[)";
    const QDateTime start(QDate(2026, 12, 1), QTime(9, 0));
    std::int64_t total = 0;
    for (int i = 0; i < rows; ++i) {
        const int sale = i / 12 * 11 + i % 12;
        const bool reversalRow = i % 12 == 11;
        const bool voided = sale % 25 == 0;
        const std::int64_t cents = reversalRow ? 2000 : 4000 + (i % 37) * 125;
        const std::int64_t tip = i % 7 == 0 ? 800 : 0;
        const std::string type = reversalRow ? (voided ? "void" : "refund") : "sale";
        total += reversalRow ? -cents : cents;
        if (i)
            out += ',';
        out += "{\"id\":" + std::to_string(rows - i);
        out += ",\"createdAt\":" + text(start.addSecs(std::int64_t(rows - i) * 300).toString(Qt::ISODate).toStdString());
        out += ",\"amount\":" + money(cents) + ",\"tipAmount\":" + (tip ? money(tip) : "null");
        out += ",\"settled\":" + std::string(i % 3 == 0 ? "true" : "false");
        out += ",\"batchNo\":" + (i % 3 == 0 ? text("B1764579600000") : "null");
        out += ",\"cardBrand\":\"Visa\",\"cardLast4\":" + text(std::to_string(1000 + i % 9000));
        out += ",\"authCode\":" + text("A" + std::to_string(100000 + i)) + ",\"transNo\":" + text(std::to_string(i));
        out += ",\"merchantOrderNo\":" + text("SP" + std::to_string(sale) + "T1764579600000");
        out += ",\"refNo\":" + text("R" + std::to_string(i)) + ",\"responseCode\":\"00\",\"transStatus\":\"approved\"";
        out += ",\"transType\":" + text(type) + ",\"payScenario\":null,\"transport\":\"lan\"";
        out += ",\"terminalIp\":" + (i % 4 == 0 ? std::string("null") : text("10.0.0.7"));
        out += ",\"ticketId\":" + std::to_string(sale + 1) + ",\"orderNumber\":" + std::to_string(sale + 1001);
        out += ",\"paymentId\":" + std::to_string(sale + 1);
        out += ",\"reversedAmount\":" + std::string(!reversalRow && sale % 10 == 0 ? "20.0" : "0.0");
        out += ",\"reversalKind\":" + (!reversalRow && sale % 10 == 0 ? text(sale % 25 == 0 ? "void" : "refund") : "null");
        out += ",\"effectiveTip\":" + (tip ? money(tip) : std::string("null"));
        out += ",\"baseAmount\":" + money(cents - tip);
        out += ",\"fullyReversed\":" + std::string(!reversalRow && sale % 25 == 0 ? "true" : "false");
        out += ",\"origSaleCreatedAt\":null,\"tipAdjustable\":" + std::string(reversalRow ? "false" : "true");
        out += ",\"tipBlockedByDepositRefund\":false}";
    }
    out += "],\"totalCount\":" + std::to_string(rows) + ",\"totalAmount\":" + money(total) + "}";
    return out;
}

const std::string& reply() {
    static const std::string body = journalReply(kJournalRows);
    return body;
}

// What the list shows: the rows that have a bucket, then those of the status filter; and their counts.
struct Visible {
    std::vector<CardTransactionDto> rows;
    CardTxCounts counts;
};

Visible visibleRows(const std::vector<CardTransactionDto>& rows, std::optional<bool> settled) {
    Visible v;
    v.rows = listedCardTxRows(rows);
    if (settled)
        v.rows.erase(std::remove_if(v.rows.begin(), v.rows.end(),
                                    [&](const CardTransactionDto& r) { return r.settled != *settled; }),
                     v.rows.end());
    v.counts = countListedCardTx(v.rows);
    return v;
}

void report(benchmark::State& state, std::vector<double>& ms) {
    state.counters["p50_ms"] = glimmerpad::bench::percentileMillis(ms, 50);
    glimmerpad::bench::reportTail(state, ms, 99);
}

template <class Work>
void timed(benchmark::State& state, Work work) {
    std::vector<double> ms;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }
    report(state, ms);
}

// The parser's own parse of the bytes into its document, with a parser kept from one read to the next
// as the reader keeps its own.
bool floorParse(simdjson::dom::parser& parser, const std::string& body) {
    simdjson::dom::element root;
    if (parser.parse(body.data(), body.size(), true).get(root) != simdjson::SUCCESS)
        return false;
    benchmark::DoNotOptimize(root);
    return true;
}

void BM_CardJournalReadAndDerive(benchmark::State& state) {
    const std::string& body = reply();
    simdjson::dom::parser parser;
    std::vector<double> floor;
    std::vector<double> ms;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        if (!floorParse(parser, body))
            state.SkipWithError("the reply did not parse");
        floor.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        begin = std::chrono::steady_clock::now();
        const CardTransactionsResult result = CardTransactionsResult::parse(body);
        const Visible v = visibleRows(result.transactions, std::nullopt);
        benchmark::DoNotOptimize(v.counts.count);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        if (result.transactions.size() != static_cast<std::size_t>(kJournalRows))
            state.SkipWithError("the reply did not read whole");
    }
    std::sort(floor.begin(), floor.end());
    const double floorP50 = floor[floor.size() / 2];
    report(state, ms);
    state.counters["floor_p50_ms"] = floorP50;
    state.counters["x_floor"] = state.counters["p50_ms"] / floorP50;
}

void BM_CardJournalFloor(benchmark::State& state) {
    const std::string& body = reply();
    simdjson::dom::parser parser;
    timed(state, [&] {
        if (!floorParse(parser, body))
            state.SkipWithError("the reply did not parse");
    });
}

// One pass over the same bytes, finding its length and every quote: the memory's own speed.
void BM_CardJournalMemoryFloor(benchmark::State& state) {
    const std::string& body = reply();
    timed(state, [&] {
        const char* at = body.c_str();
        const std::size_t length = std::strlen(at);
        const char* end = at + length;
        std::size_t quotes = 0;
        while ((at = static_cast<const char*>(std::memchr(at, '"', static_cast<std::size_t>(end - at)))) != nullptr) {
            ++quotes;
            ++at;
        }
        benchmark::DoNotOptimize(quotes);
        benchmark::DoNotOptimize(length);
    });
}

void BM_CardJournalFilterChange(benchmark::State& state) {
    const CardTransactionsResult result = CardTransactionsResult::parse(reply());
    bool settled = false;
    timed(state, [&] {
        settled = !settled;
        const Visible v = visibleRows(result.transactions, settled);
        benchmark::DoNotOptimize(v.counts.count);
    });
}

} // namespace

BENCHMARK(BM_CardJournalReadAndDerive)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(60));
BENCHMARK(BM_CardJournalFloor)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(60));
BENCHMARK(BM_CardJournalMemoryFloor)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(60));
BENCHMARK(BM_CardJournalFilterChange)->Unit(benchmark::kMillisecond)->Iterations(glimmerpad::bench::runs(200));


// The card transactions screen over an open batch of 5,000 card rows (goal: under 20 ms from the
// answer's arrival to the visible rows and their counts; a status filter change under 2 ms). The
// primary's answer comes from memory, so the read measured is the device's: decoding the rows,
// deriving the listed rows, the selection and the bar's counts.
//
// BM_CardTransactionsRead: a new screen until its list and bar are ready ("p50_ms", "p95_ms");
// BM_CardTransactionsFilter: one status filter change ("p50_ms", "p95_ms").

#include "core/network/client/api_client.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/card_transactions/presentation/card_transactions_view_model.h"
#include "support/pipeline_driver.h"
#include "support/smoke.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;

namespace {

// Measures the card transactions screen on generated rows, with a transport that answers from
// memory in place of the network. The read case builds a new view model for each pass and turns
// the event loop until its list and bar have left the loading state. The filter case keeps one
// loaded view model and changes its status filter, and the decode case parses the same body
// without a screen. Each pass is also timed by hand, because the percentiles need the single times
// and not their mean.
const int kRows = bench::sized(5000, 40);

std::string journalBody(int rows) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < rows; ++i) {
        // Fixed remainders give the same mix in each run: of 5,000 rows, 295 are refunds, 455 are
        // reversed and 1,667 are settled.
        const bool refund = i % 17 == 0;
        // Ids fall from rows down to 1. The amounts agree with each other: row 11 has a base of 46
        // and a tip of 5, which make its amount of 51, and being reversed it has 51 as its
        // reversed amount too.
        nlohmann::ordered_json r{{"id", rows - i},
                                 {"createdAt", "2026-12-18T10:00:00.000"},
                                 {"amount", 40.0 + i % 50},
                                 {"tipAmount", 5.0},
                                 {"settled", i % 3 == 0},
                                 {"batchNo", nullptr},
                                 {"cardBrand", "Visa"},
                                 {"cardLast4", "4242"},
                                 {"authCode", "A12345"},
                                 {"transNo", "T" + std::to_string(i)},
                                 {"merchantOrderNo", "M" + std::to_string(i)},
                                 {"refNo", nullptr},
                                 {"responseCode", "00"},
                                 {"transStatus", "approved"},
                                 {"transType", refund ? "refund" : "sale"},
                                 {"payScenario", nullptr},
                                 {"transport", "lan"},
                                 {"terminalIp", nullptr},
                                 {"ticketId", i + 1},
                                 {"orderNumber", i % 90 + 1},
                                 {"paymentId", i + 1},
                                 {"reversedAmount", i % 11 == 0 ? 40.0 + i % 50 : 0.0},
                                 {"reversalKind", i % 11 == 0 ? nlohmann::ordered_json("void") : nullptr},
                                 {"effectiveTip", 5.0},
                                 {"baseAmount", 35.0 + i % 50},
                                 {"fullyReversed", i % 11 == 0},
                                 {"origSaleCreatedAt", nullptr},
                                 {"tipAdjustable", true},
                                 {"tipBlockedByDepositRefund", false}};
        list.push_back(std::move(r));
    }
    nlohmann::ordered_json body{{"transactions", list}, {"totalCount", rows}, {"totalAmount", 0.0}};
    return body.dump();
}

// The primary's answers from memory.
class MemoryPrimary : public network::HttpTransport {
public:
    // The body is made once here, so that building the JSON does not count in the time of a read.
    explicit MemoryPrimary(int rows) : journal_(journalBody(rows)) {}
    // Replies without suspending. The path is compared as a whole, and a request for another path
    // gets the small totals body, so a changed journal path would leave the list without its rows.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        network::ApiReply reply;
        reply.status = 200;
        if (request.path == "/api/card-transactions")
            reply.body = journal_;
        else
            reply.body = R"({"byTerminal":[],"count":1,"total":1.0,"salesCount":1,"voidsCount":0,"refundsCount":0,"tipsTotal":0})";
        co_return reply;
    }

private:
    std::string journal_;
};

// Each call makes a new repository and journal over the shared client. The lambdas hold shared
// pointers, so both live as long as the ports that use them.
CardTransactionsPorts benchPorts(const std::shared_ptr<network::ApiClient>& client) {
    CardTransactionsPorts p;
    p.screen.client = [client] { return client; };
    auto repository = std::make_shared<CardTransactionRepository>(client);
    p.journal = std::make_shared<CardJournal>(CardJournal{[repository] { return repository; }});
    p.batchScope = [] { return QString(); };
    return p;
}

// A state other than loading counts as ready, a failed one included; the read case therefore
// checks afterwards that rows were listed.
bool ready(const CardTransactionsViewModel& vm) {
    return vm.listState() != QStringLiteral("loading") && vm.barState() != QStringLiteral("loading");
}

void BM_CardTransactionsRead(benchmark::State& state) {
    auto client = std::make_shared<network::ApiClient>(std::make_shared<MemoryPrimary>(kRows), network::Headers{});
    std::vector<double> millis;
    std::size_t shown = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CardTransactionsViewModel vm(benchPorts(client));
        // Without a wait flag, processEvents returns when nothing is pending, so the loop spins
        // and adds no sleep to the measured time.
        while (!ready(vm))
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        shown = vm.visibleRows().size();
        benchmark::DoNotOptimize(vm.barCounts());
        // The time is taken while the view model still exists, so the percentiles leave out its
        // destruction, which the benchmark's own time includes.
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // Leaves before the counters are set, so that a screen without rows does not report a fast
    // time.
    if (shown == 0) {
        state.SkipWithError("no rows were listed");
        return;
    }
    state.counters["rows"] = double(shown);
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
    state.counters["p95_ms"] = bench::percentileMillis(millis, 95);
}

void BM_CardTransactionsFilter(benchmark::State& state) {
    auto client = std::make_shared<network::ApiClient>(std::make_shared<MemoryPrimary>(kRows), network::Headers{});
    CardTransactionsViewModel vm(benchPorts(client));
    while (!ready(vm))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::vector<double> millis;
    int filter = -1;
    for (auto _ : state) {
        // Goes 0, 1, -1 and round again, so each pass sets a value other than the last and the
        // filter really changes.
        filter = filter == 1 ? -1 : filter + 1;
        const auto start = std::chrono::steady_clock::now();
        vm.setStatusFilter(filter);
        // The bar's counts are read inside the timing, so that work put off until they are asked
        // for is included.
        benchmark::DoNotOptimize(vm.barCounts());
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
    state.counters["p95_ms"] = bench::percentileMillis(millis, 95);
}

} // namespace

// The fixed number of passes is also the number of samples: with 20 of them, the 95th percentile
// rests on the slowest few.
BENCHMARK(BM_CardTransactionsRead)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(20));
BENCHMARK(BM_CardTransactionsFilter)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(50));

namespace {
// The rows' decoding alone (the data layer's share of the read).
void BM_CardTransactionsDecode(benchmark::State& state) {
    const std::string body = journalBody(kRows);
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The parsed result is a temporary that is destroyed before the clock is read, so the time
        // covers freeing the rows as well as decoding them.
        benchmark::DoNotOptimize(CardTransactionsResult::parse(body));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["p50_ms"] = bench::percentileMillis(millis, 50);
}
} // namespace

BENCHMARK(BM_CardTransactionsDecode)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(20));

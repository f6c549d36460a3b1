// The rows of the Online Transactions view: a page of 1,000 deposits of which 50 were replaced by
// what actions answered, merged and put in display order, beside its floor, the same 1,000 rows
// copied and sorted alone. Goal: within 1.5x of the floor.

#include "core/models/json_view.h"
#include "features/card_transactions/presentation/online_deposits_controller.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>
#include "support/smoke.h"

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;

namespace {

// Makes deposits by parsing JSON text, so that each row carries its strings and lists, then hands
// a sorted page and a map of replacements keyed by id to mergeOnlineDepositRows. Each round times
// that merge and, separately, a copy and sort of the same page, adding to two running sums. The
// row and refund counts of the last round are checked after the loop, and the sums become averages
// and their ratio.
OnlineDepositItem depositAt(int i, const char* status) {
    // Newest first with a few instants shared, so that the id decides some places.
    const int minutes = (i * 7919) % 997;
    // The modulus 997 is prime, so each i below it gets its own minute, after which the pattern
    // starts over: 0 and 997 both get minute 0, 1 and 998 both get 940. With 1,000 rows three
    // pairs share an instant.
    const QString at = QDateTime(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC).addSecs(-60LL * minutes).toString(Qt::ISODate);
    const std::string json = R"({"id":"dep-)" + std::to_string(i) + R"(","kind":")" +
                             std::string(i % 40 == 0 ? "pending_refund" : "deposit") + R"(","bookingId":"bk-)" +
                             std::to_string(i) + R"(","status":")" + status +
                             R"(","amountCents":2500,"remainingCents":2500,"capturedAmountCents":2500,"cardBrand":"visa",
        "cardLast4":"4242","customerName":"Guest )" + std::to_string(i) + R"(","serviceNames":["Cut","Colour"],
        "allowedActions":["refund"],"createdAt":")" + at.toStdString() + "\"}";
    const models::JsonDocument doc(json);
    return *OnlineDepositItem::fromJson(doc.root());
}

void BM_OnlineDepositRowsMergeBesideSortAlone(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int replaced = std::max(1, n / 20);
    OnlineDepositPage page;
    for (int i = 0; i < n; ++i)
        page.items.push_back(depositAt(i, "captured"));
    std::sort(page.items.begin(), page.items.end(), onlineDepositOrder);
    std::map<QString, OnlineDepositItem> updated;
    for (int i = 0; i < replaced; ++i) {
        // The step n / replaced spreads the replacements over the page without repeating an id:
        // 1,000 rows give 50 at steps of 20, from 0 to 980, and 40 rows give 2, at 0 and 20.
        OnlineDepositItem item = depositAt(i * (n / replaced), "refunded");
        // The key is copied out first, because the item is moved into the map in the next
        // statement.
        const QString id = item.id;
        updated.emplace(id, std::move(item));
    }
    const std::vector<OnlineDepositItem> extra;
    double mergeMs = 0;
    double floorMs = 0;
    std::size_t rows = 0;
    std::size_t refunded = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const auto merged = mergeOnlineDepositRows(page, extra, updated);
        mergeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        rows = merged.size();
        refunded = std::size_t(std::count_if(merged.begin(), merged.end(), [](const OnlineDepositItem& d) {
            return d.status == QLatin1String("refunded");
        }));
        benchmark::DoNotOptimize(merged.data());

        start = std::chrono::steady_clock::now();
        // The copy is inside the timed part and leaves the page as it was for the next round.
        std::vector<OnlineDepositItem> alone = page.items;
        std::sort(alone.begin(), alone.end(), onlineDepositOrder);
        floorMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(alone.data());
    }
    // The page holds only "captured" rows, so a "refunded" one can only come from the map; a lost
    // or doubled replacement changes the count.
    if (rows != std::size_t(n) || refunded != updated.size())
        state.SkipWithError("the merge did not list each deposit once with its replacement");
    const double runs = double(state.iterations());
    state.counters["merge_ms"] = mergeMs / runs;
    state.counters["floor_ms"] = floorMs / runs;
    state.counters["ratio"] = floorMs > 0 ? mergeMs / floorMs : 0;
}

} // namespace

BENCHMARK(BM_OnlineDepositRowsMergeBesideSortAlone)
    ->Arg(bench::sized(1000, 40))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::runs(200));

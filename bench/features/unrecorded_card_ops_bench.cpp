// The merge of the unrecorded card operations list: 500 parked sales with 500 refused card writes,
// half of which carry a parked sale's order number. Goal: under 5 ms.

#include "features/card_transactions/data/unrecorded_card_ops.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>
#include "support/smoke.h"

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;

namespace {

// Fills one list of parked sales and one of refused writes with matching ticket numbers, then
// merges them in each round without changing either. Every second write repeats a sale's order
// number, which fixes how many entries the merge must give. The slowest round is kept beside the
// library's own average.
void BM_UnrecordedCardOpsMerge(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<terminal::PendingSale> parked;
    std::vector<sync::RefusedCardWrite> refused;
    for (int i = 0; i < n; ++i) {
        terminal::PendingSale s;
        s.mon = "M-" + std::to_string(i);
        s.ticketId = 100 + i;
        s.amountCents = 1000 + i;
        s.storeId = "store-1";
        parked.push_back(std::move(s));
        sync::RefusedCardWrite w;
        w.id = i + 1;
        w.path = "/api/tickets/" + std::to_string(100 + i) + "/checkout";
        // Write 4 carries "M-4", the number of parked sale 4; write 5 carries "R-5", which no sale
        // has.
        const std::string mon = i % 2 == 0 ? "M-" + std::to_string(i) : "R-" + std::to_string(i);
        // The extra braces make "payments" an array holding one object.
        w.body = {{"payments", {{{"method", "credit_card"}, {"amount", 10.0 + i}, {"card", {{"merchantOrderNo", mon}}}}}}};
        w.status = 409;
        w.error = "price_changed";
        refused.push_back(std::move(w));
    }
    std::size_t entries = 0;
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto ops = mergeUnrecordedCardOps(parked, refused);
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        entries = ops.size();
        benchmark::DoNotOptimize(ops.data());
    }
    // All n sales count, plus the n / 2 writes with odd i: 500 give 750 entries, 20 give 30.
    if (entries != static_cast<std::size_t>(n + n / 2))
        state.SkipWithError("the merge did not give one entry per operation");
    state.counters["entries"] = double(entries);
    state.counters["worst_ms"] = worst;
}

} // namespace

BENCHMARK(BM_UnrecordedCardOpsMerge)->Arg(bench::sized(500, 20))->Unit(benchmark::kMillisecond)->Iterations(bench::runs(50));

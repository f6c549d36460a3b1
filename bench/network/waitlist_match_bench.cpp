// The waiting entry a freed slot goes to, out of 1,000 waiting entries with their preferences, as a
// cancellation asks for it inside its transaction on the store thread.

#include "core/appointments/waitlist_handler.h"
#include "core/database/app_database.h"
#include "support/smoke.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace glimmerpad;

namespace {

const int kWaiting = bench::sized(1000, 30);

void BM_FindWaitlistMatches(benchmark::State& state) {
    QTemporaryDir dir;
    db::AppDatabase database({dir.filePath("glimmerpad.db"), false});
    // Seeds entries that differ in staff, service, priority and age. Every service list contains
    // 9, and the staff list is "[3]" for entries 3, 10, 17 and so on, 143 out of 1,000. Every
    // fiftieth entry is "vip", and `created_at` rises by one second per entry.
    database.transaction([&] {
        database.execute("INSERT INTO customers (name) VALUES ('Chloe')");
        for (int i = 0; i < kWaiting; ++i)
            database.execute("INSERT INTO waitlist (customer_id, preferred_staff_ids, preferred_service_ids, priority, "
                             "created_at) VALUES (1, ?, ?, ?, ?)",
                             {"[" + std::to_string(i % 7) + "]", "[" + std::to_string(i % 5) + ", 9]",
                              std::string(i % 50 == 0 ? "vip" : "fifo"), std::int64_t{1'700'000'000 + i}});
    });
    const QDateTime slot = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    const auto now = db::DateTime::fromSecsSinceEpoch(1'800'000'000);
    std::size_t found = 0;
    for (auto _ : state) {
        const auto match = network::findWaitlistMatches(database, slot, 9, 3, now, nullptr);
        found += match.size();
        benchmark::DoNotOptimize(match);
    }
    // The sum equals the iteration count when each call returns one match. Without this check, a
    // lookup that found nothing would still be reported as a time. Changing the seeded preferences
    // or the arguments 9 and 3 can trip it.
    if (found != static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("a freed slot found no waiting entry");
}

} // namespace

BENCHMARK(BM_FindWaitlistMatches)->Unit(benchmark::kMicrosecond);

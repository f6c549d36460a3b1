// One durable one-row commit on a store file: the yardstick the checkout and refund goals are
// measured against (their benchmarks measure it again in their own run).

#include "core/database/app_database.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include "support/smoke.h"

using namespace glimmerpad;

static void BM_DurableOneRowCommit(benchmark::State& state) {
    QTemporaryDir dir;
    db::AppDatabase store({dir.filePath(QStringLiteral("glimmerpad.db")), false});
    store.execute("CREATE TABLE bench_commit_probe (id INTEGER PRIMARY KEY, at INTEGER NOT NULL)");
    std::int64_t i = 0;
    for (auto _ : state)
        store.transaction([&] { store.execute("INSERT INTO bench_commit_probe (at) VALUES (?)", {i++}); });
    state.counters["journal_wal"] =
        std::get<std::string>(*store.selectValue("PRAGMA journal_mode")) == "wal" ? 1.0 : 0.0;
}
BENCHMARK(BM_DurableOneRowCommit)->Unit(benchmark::kMillisecond)->MinTime(glimmerpad::bench::minSeconds(1.0));

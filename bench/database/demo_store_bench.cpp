// Demonstration data set: seeding a new store, and making the benchmark stores of 10,000 and 100,000
// tickets that the checkout, ticket list and report benchmarks read.

#include "core/database/app_database.h"
#include "core/admin/demo_sales.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "support/demo_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include "support/smoke.h"

using namespace glimmerpad;

// Times two ways of filling a store file with demonstration data: the seeding of a new store, and
// the build of a larger one whose size comes from the benchmark argument. The seeding case
// prepares an empty store file for each pass outside the timing, while the build case counts the
// whole build.
static void BM_SeedNewDemoStore(benchmark::State& state) {
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("first_run.json"));
    {
        // The inner scope closes the file, so its text is written out before the path is handed to
        // the seeding.
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write(R"({"defaultStaffPins": ["1111", "2222", "3333", "4444", "5555", "6666"]})");
    }
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db::AppDatabase store(db::AppDatabase::Options{dir.filePath(QStringLiteral("new%1.db").arg(n++)), false});
        store.connection();
        // n has already moved past the number in the file name, so new0.db is seeded from 1,
        // new1.db from 2, and a later run repeats the same data.
        db::DemoRandom random(static_cast<std::uint64_t>(n));
        state.ResumeTiming();
        db::seedAllDemoData(store, true, db::DemoSeedInputs{bench::kDemoStoreNow, &random, config, network::seedDemoSalesIfMissing});
    }
}
BENCHMARK(BM_SeedNewDemoStore)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(5));

static void BM_MakeDemoStore(benchmark::State& state) {
    QTemporaryDir dir;
    bench::DemoStoreFacts facts;
    for (auto _ : state)
        facts = bench::makeDemoStore(dir.filePath(QStringLiteral("demo.db")), state.range(0));
    state.counters["tickets"] = static_cast<double>(facts.tickets);
}
// A single pass, as the file name is fixed and a second pass would meet the demo.db of the first.
BENCHMARK(BM_MakeDemoStore)->Arg(bench::sized(10'000, 60))->Arg(bench::sized(100'000, 120))->Unit(benchmark::kSecond)->Iterations(1);

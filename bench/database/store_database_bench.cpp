// Store database: creating a store, re-opening it, writing and reading tickets through the table layer.

#include "core/database/app_database.h"
#include "core/database/tables/tickets_table.h"
#include "core/utils/money.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include "support/smoke.h"

using namespace glimmerpad::db;
using glimmerpad::Money;

namespace {

// Measures the store file through its life: creation, re-opening with tickets in it, inserts in
// one transaction or in one each, and a read of the whole ticket table. The cases share this
// opener, a ticket row built from its index, and a filler that writes many rows in one
// transaction. Each case works in its own temporary directory, and the cases that need a new store
// number their files so that no pass meets an earlier one.
std::unique_ptr<AppDatabase> store(const QString& path) {
    return std::make_unique<AppDatabase>(AppDatabase::Options{path, false});
}

// The row depends on i alone, so runs write the same data. Creation times lie one second apart:
// ticket 5 is created at 1,700,000,005.
TicketsCompanion ticketRow(int i) {
    auto c = TicketsCompanion::insert("waiting");
    c.deviceId = "bench";
    c.createdAt = DateTime::fromSecsSinceEpoch(1'700'000'000 + i);
    c.updatedAt = c.createdAt;
    c.subtotal = Money::fromCents(4250);
    c.total = Money::fromCents(4500);
    c.orderNumber = i;
    c.notes = "walk-in";
    return c;
}

void fillTickets(AppDatabase& db, int count) {
    db.transaction([&] {
        for (int i = 0; i < count; ++i)
            db.tickets().insert(ticketRow(i));
    });
}

// The tickets the insert and read cases write.
const int kTicketsWritten = glimmerpad::bench::sized(10'000, 100);

} // namespace

static void BM_CreateNewStore(benchmark::State& state) {
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        const QString path = dir.filePath(QStringLiteral("new%1.db").arg(n++));
        auto db = store(path);
        // The connection is asked for inside the timing, so that opening work not done by the
        // constructor is counted as well.
        db->connection();
    }
}
BENCHMARK(BM_CreateNewStore)->Unit(benchmark::kMillisecond);

// Re-opening a store at the current version, with the given number of tickets in it.
static void BM_ReopenStore(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("glimmerpad.db"));
    // The store returned here is a temporary that ends with this statement, so the filled file is
    // closed before the first timed opening.
    fillTickets(*store(path), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto db = store(path);
        db->connection();
    }
    state.counters["tickets"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ReopenStore)->Arg(0)->Arg(glimmerpad::bench::sized(10'000, 100))->Arg(glimmerpad::bench::sized(100'000, 200))->Unit(benchmark::kMillisecond);

static void BM_InsertTicketsOneTransaction(benchmark::State& state) {
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = store(dir.filePath(QStringLiteral("one%1.db").arg(n++)));
        // Connecting before the timer resumes keeps the creation of the store out of the insert
        // time.
        db->connection();
        state.ResumeTiming();
        fillTickets(*db, kTicketsWritten);
    }
    state.SetItemsProcessed(state.iterations() * kTicketsWritten);
}
BENCHMARK(BM_InsertTicketsOneTransaction)->Unit(benchmark::kMillisecond);

static void BM_InsertTicketsTransactionEach(benchmark::State& state) {
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = store(dir.filePath(QStringLiteral("each%1.db").arg(n++)));
        db->connection();
        state.ResumeTiming();
        // A transaction for each ticket means a commit for each ticket, which is the difference
        // from the case above; the rows are the same.
        for (int i = 0; i < kTicketsWritten; ++i)
            db->transaction([&] { db->tickets().insert(ticketRow(i)); });
    }
    state.SetItemsProcessed(state.iterations() * kTicketsWritten);
}
BENCHMARK(BM_InsertTicketsTransactionEach)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_ReadTickets(benchmark::State& state) {
    QTemporaryDir dir;
    auto db = store(dir.filePath(QStringLiteral("read.db")));
    fillTickets(*db, kTicketsWritten);
    for (auto _ : state) {
        auto rows = db->tickets().selectAll();
        // Handing over the data pointer keeps the compiler from dropping the read as unused.
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != static_cast<std::size_t>(kTicketsWritten))
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kTicketsWritten);
}
BENCHMARK(BM_ReadTickets)->Unit(benchmark::kMillisecond);

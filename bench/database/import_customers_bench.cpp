// 5,000 customers imported from the cloud, with their duplicate checks against a store of 2,000,
// beside the floor of the same 5,000 rows written through the customer writer in one transaction.
// The import's goal: within twice the floor.

#include "core/data_import/import_applier.h"
#include "core/data_import/import_result_store.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "support/smoke.h"

using namespace glimmerpad;

namespace {

// Sets a customer import, from its JSON text to the applied rows, against the same customers
// written straight through the row writer. Both cases begin each pass with a new store file that
// already holds kStored customers, built while the timing is paused. The import's time includes
// the parsing of the text, and its pass also checks the result.
const int kRows = bench::sized(5'000, 20);
const int kStored = bench::sized(2'000, 10);

// The added million keeps the last part at seven digits: phoneOf(12) gives 5551000012, ten digits
// in all.
std::string phoneOf(int i) { return "555" + std::to_string(1'000'000 + i); }

// Imported row i takes phone number 10,000 + i, while the stored customers use 0 to kStored - 1.
// The two ranges must stay apart, as must the e-mail prefixes, or the duplicate checks would find
// matches and rows would no longer all be created.
nlohmann::ordered_json rowOf(int i) {
    return {{"row", i + 1},
            {"name", "Imported " + std::to_string(i)},
            {"phone", phoneOf(10'000 + i)},
            {"email", "imported" + std::to_string(i) + "@example.com"},
            {"notes", "From the previous system"}};
}

// A store file with kStored customers already in it.
std::unique_ptr<db::AppDatabase> storeWithCustomers(const QTemporaryDir& dir, int run) {
    auto database = std::make_unique<db::AppDatabase>(
        db::AppDatabase::Options{dir.filePath(QStringLiteral("import_%1.db").arg(run)), false});
    // One transaction around the whole loop spares a commit for each stored customer, which keeps
    // the untimed preparation short.
    database->transaction([&] {
        for (int i = 0; i < kStored; ++i) {
            db::CustomerRowOptions o;
            o.phone = phoneOf(i);
            o.email = "stored" + std::to_string(i) + "@example.com";
            db::createCustomerRow(*database, "Stored " + std::to_string(i), o);
        }
    });
    return database;
}

void BM_ImportCustomers(benchmark::State& state) {
    QTemporaryDir dir;
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (int i = 0; i < kRows; ++i)
        rows.push_back(rowOf(i));
    // The text is made once before the loop, so that only its parsing is timed and not its
    // writing.
    const std::string text =
        nlohmann::ordered_json{{"jobId", "bench"}, {"dataType", "customers"}, {"schemaVersion", 1}, {"rows", rows}}.dump();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto database = storeWithCustomers(dir, run++);
        dataimport::ImportResultStore results(*database);
        dataimport::ImportApplier applier(*database, results);
        state.ResumeTiming();
        const auto payload = dataimport::ImportPayload::parse(text);
        const auto applied = applier.apply(*payload);
        benchmark::DoNotOptimize(applied);
        if (applied.rows.size() != static_cast<std::size_t>(kRows) ||
            applied.rows.back().outcome != dataimport::ImportOutcome::created)
            state.SkipWithError("the import did not create every customer");
    }
}

void BM_InsertCustomerRowsFloor(benchmark::State& state) {
    QTemporaryDir dir;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto database = storeWithCustomers(dir, run++);
        state.ResumeTiming();
        // The fields here must stay equal to those of rowOf: the floor can be compared with the
        // import only while both write the same customers.
        database->transaction([&] {
            for (int i = 0; i < kRows; ++i) {
                db::CustomerRowOptions o;
                o.phone = phoneOf(10'000 + i);
                o.email = "imported" + std::to_string(i) + "@example.com";
                o.notes = "From the previous system";
                db::createCustomerRow(*database, "Imported " + std::to_string(i), o);
            }
        });
    }
}

} // namespace

BENCHMARK(BM_ImportCustomers)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(5));
BENCHMARK(BM_InsertCustomerRowsFloor)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(5));

// One page of the bell list (10 rows) out of 100,000 bells, newest first and from a cursor in the
// middle, as the notification centre of every device asks for it.

#include "core/database/app_database.h"
#include "core/notifications/notification_service.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include "support/smoke.h"

using namespace glimmerpad;

namespace {

const int kBells = glimmerpad::bench::sized(100'000, 120);

void fillBells(db::AppDatabase& db) {
    db.transaction([&] {
        for (int i = 0; i < kBells; ++i)
            // Three bells a second, so pages cross rows of the same second.
            db.execute(
                "INSERT INTO app_notifications (type, title, body, related_id, dedup_key, is_read, created_at) "
                "VALUES ('merchant_appointment_edited', 'Merchant edited an appointment', NULL, ?, ?, ?, ?)",
                {std::int64_t{i}, "m" + std::to_string(i), std::int64_t{i % 2}, std::int64_t{1'700'000'000 + i / 3}});
    });
}

void BM_BellPage(benchmark::State& state) {
    QTemporaryDir dir;
    db::AppDatabase database({dir.filePath("glimmerpad.db"), false});
    fillBells(database);
    notifications::NotificationService bells(database);
    const bool fromCursor = state.range(0) != 0;
    const auto cursor = db::DateTime::fromSecsSinceEpoch(1'700'000'000 + kBells / 6);
    const std::int64_t cursorId = kBells / 2;
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto page =
            fromCursor ? bells.fetchPage(cursor, cursorId, 10) : bells.fetchPage(std::nullopt, std::nullopt, 10);
        rows += page.size();
        benchmark::DoNotOptimize(page);
    }
    if (rows != 10 * static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("a page did not hold 10 bells");
}

} // namespace

BENCHMARK(BM_BellPage)->Arg(0)->Arg(1)->ArgNames({"fromCursor"})->Unit(benchmark::kMicrosecond);

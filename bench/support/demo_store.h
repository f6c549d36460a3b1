#pragma once

// Demonstration stores of a given size for benchmarks: the demonstration data set with a fixed seed
// and a fixed "now" over its last month, and before it as many days of a busy salon as the asked
// number of tickets needs (about 55 tickets a day in one session a day: 100,000 tickets are five
// years). Checkout, ticket list and report benchmarks read them.

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace glimmerpad::bench {

// The "now" of every benchmark store: the history ends on this day.
inline const QDateTime kDemoStoreNow(QDate(2025, 6, 4), QTime(15, 30), Qt::LocalTime);

struct DemoStoreFacts {
    std::int64_t tickets = 0; // every ticket, completed and voided
    QDateTime now;            // the store's today is this day
};

// Writes a new store file at `path` (replacing one that is there) holding at least `tickets` tickets.
DemoStoreFacts makeDemoStore(const QString& path, std::int64_t tickets);

// A store of at least `tickets` tickets, made once and kept for later runs in the benchmark cache
// folder (GLIMMERPAD_BENCH_CACHE, else glimmerpad-bench under the system's temporary folder). Returns
// its path. Benchmarks open it read-only or copy it before writing.
QString cachedDemoStore(std::int64_t tickets);

} // namespace glimmerpad::bench

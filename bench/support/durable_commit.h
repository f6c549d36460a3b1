#pragma once

// The yardstick of the store's write goals: one durable one-row commit on the same file, the same
// disk and in the same run as the operation it is compared with.

#include "core/database/app_database.h"
#include "support/smoke.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace glimmerpad::bench {

struct CommitMillis {
    double median = 0; // the yardstick
    double p99 = 0;    // the disk's own spread, for reading an operation's percentile against
};

// `commits` one-row transactions on `store` (a table of its own, dropped again).
inline CommitMillis durableCommitMillis(db::AppDatabase& store, int commits = sized(200, 3)) {
    store.execute("CREATE TABLE IF NOT EXISTS bench_commit_probe (id INTEGER PRIMARY KEY, at INTEGER NOT NULL)");
    std::vector<double> millis;
    millis.reserve(static_cast<std::size_t>(commits));
    for (int i = 0; i < commits; ++i) {
        const auto start = std::chrono::steady_clock::now();
        store.transaction([&] { store.execute("INSERT INTO bench_commit_probe (at) VALUES (?)", {std::int64_t{i}}); });
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    store.execute("DROP TABLE bench_commit_probe");
    std::sort(millis.begin(), millis.end());
    return {millis[millis.size() / 2], millis[std::min(millis.size() - 1, millis.size() * 99 / 100)]};
}

} // namespace glimmerpad::bench

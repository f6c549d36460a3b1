#pragma once

// The yardstick of the store's write goals: one durable one-row commit on the same file, the same
// disk and in the same run as the operation it is compared with. The probe commits between the
// measured operations (one commit per call of probe(), outside the timed part), so that the yardstick
// sees the disk as the operations saw it, not as it was before they began.

#include "core/database/app_database.h"
#include "support/pipeline_driver.h"
#include "support/smoke.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace glimmerpad::bench {

struct CommitMillis {
    double median = 0; // the yardstick
    TailMillis tail;   // the disk's own spread, for reading an operation's tail against (p99 or max)
};

class CommitProbe {
public:
    explicit CommitProbe(db::AppDatabase& store) : store_(store) {
        store_.execute("CREATE TABLE IF NOT EXISTS bench_commit_probe (id INTEGER PRIMARY KEY, at INTEGER NOT NULL)");
    }
    ~CommitProbe() {
        try {
            store_.execute("DROP TABLE IF EXISTS bench_commit_probe");
        } catch (...) {
        }
    }
    CommitProbe(const CommitProbe&) = delete;
    CommitProbe& operator=(const CommitProbe&) = delete;

    // One one-row transaction, timed to its commit.
    void probe() {
        const auto start = std::chrono::steady_clock::now();
        store_.transaction(
            [&] { store_.execute("INSERT INTO bench_commit_probe (at) VALUES (?)", {std::int64_t(millis_.size())}); });
        millis_.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }

    // The commits so far (at least one is made when none was).
    CommitMillis result(int percentile = 99) {
        if (millis_.empty())
            probe();
        return {percentileMillis(millis_, 50), tailMillis(millis_, percentile)};
    }

private:
    db::AppDatabase& store_;
    std::vector<double> millis_;
};

} // namespace glimmerpad::bench

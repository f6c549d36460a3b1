#pragma once

// Empties the stored replies of idempotent commands older than seven days, at most once an hour,
// from the cloud tick. The keys stay: a repeat of such a command is answered with a conflict
// ("operation_already_applied") instead of running again.

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::cloudsync {

class IdempotencyKeyPruner {
public:
    static constexpr std::int64_t kMaxAgeSeconds = 7 * 24 * 3600;
    static constexpr std::int64_t kPeriodSeconds = 3600;

    // `nowSeconds`: the system clock unless a test gives another.
    explicit IdempotencyKeyPruner(db::AppDatabase& database, std::function<std::int64_t()> nowSeconds = {});

    // Nothing when the last run began less than an hour ago.
    QCoro::Task<> runPeriodic();
    // The last run is recorded first, so a failed run waits its hour too; errors reach the caller.
    QCoro::Task<> runOnce();
    // Store thread: the replies cleared.
    static int pruneOlderThan(db::AppDatabase& database, std::int64_t cutoffSeconds);

private:
    db::AppDatabase& database_;
    std::function<std::int64_t()> now_;
    std::optional<std::int64_t> lastRun_;
};

} // namespace glimmerpad::cloudsync

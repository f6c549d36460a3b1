/*
 * Clears old stored replies on the store thread, with the hourly limit and the age cutoff both
 * taken from one replaceable clock.
 */
#include "core/cloud_sync/idempotency_key_pruner.h"

#include "core/database/app_database.h"
#include "core/database/app_database_run.h"

#include <chrono>

namespace glimmerpad::cloudsync {

IdempotencyKeyPruner::IdempotencyKeyPruner(db::AppDatabase& database, std::function<std::int64_t()> nowSeconds)
    : database_(database), now_(std::move(nowSeconds)) {
    if (!now_)
        now_ = [] {
            return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
}

int IdempotencyKeyPruner::pruneOlderThan(db::AppDatabase& database, std::int64_t cutoffSeconds) {
    // The null test keeps rows already emptied out of the update and out of the returned count.
    return database.execute(
        "UPDATE idempotency_keys SET response_json = NULL WHERE created_at < ? AND response_json IS NOT NULL",
        {cutoffSeconds});
}

QCoro::Task<> IdempotencyKeyPruner::runPeriodic() {
    // A run at 10,000 blocks a call at 13,599 and allows one at 13,600. The time is held in
    // memory, so a new object runs at its first call.
    if (lastRun_ && now_() - *lastRun_ < kPeriodSeconds)
        co_return;
    co_await runOnce();
}

QCoro::Task<> IdempotencyKeyPruner::runOnce() {
    const std::int64_t now = now_();
    lastRun_ = now;
    const std::int64_t cutoff = now - kMaxAgeSeconds;
    const auto prune = [cutoff](db::AppDatabase& db) { return pruneOlderThan(db, cutoff); };
    auto pruning = database_.run(prune);
    co_await std::move(pruning);
}

} // namespace glimmerpad::cloudsync

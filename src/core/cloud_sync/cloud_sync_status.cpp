/*
 * Keeps the state of the cloud sync as one value and emits changed when it is replaced. The
 * setters copy state_, alter the copy and mostly hand it to publish, which drops a copy equal to
 * the current state. Failures and refusals raise one shared count that sets the length of the next
 * wait, and a success clears it. Nothing here holds a sync back: isBackingOff only answers for the
 * time it is given.
 */
#include "core/cloud_sync/cloud_sync_status.h"

#include <algorithm>

namespace glimmerpad::cloudsync {

// Failures 1 to 4 give 30, 60, 120 and 240 seconds; the fifth would give 480 and is held at 300.
std::chrono::seconds backoffDelay(int n) {
    if (n < 1)
        return std::chrono::seconds(0);
    // 30 × 2^(n−1) passes 300 from n = 5 on; the shift is bounded so no n overflows.
    const std::int64_t seconds = 30LL << std::min(n - 1, 8);
    return std::chrono::seconds(std::min<std::int64_t>(seconds, 300));
}

int CloudSyncStatusState::rejectedRowCount() const {
    int total = 0;
    for (const auto& [table, count] : rejectedRows)
        total += count;
    return total;
}

void CloudSyncStatusNotifier::publish(CloudSyncStatusState next) {
    if (next == state_)
        return;
    state_ = std::move(next);
    emit changed();
}

// Emits even when both values are the same as before, unlike the setters that go through publish.
void CloudSyncStatusNotifier::setConnection(std::optional<std::string> endpoint, std::optional<std::string> storeId) {
    CloudSyncStatusState next = state_;
    next.endpoint = std::move(endpoint);
    next.storeId = std::move(storeId);
    state_ = std::move(next);
    emit changed();
}

void CloudSyncStatusNotifier::setPending(std::int64_t count) {
    CloudSyncStatusState next = state_;
    next.pendingCount = count;
    publish(std::move(next));
}

// Replaces the whole map: a table missing from the new one no longer counts.
void CloudSyncStatusNotifier::setRejectedRows(std::map<std::string, int> rows) {
    CloudSyncStatusState next = state_;
    next.rejectedRows = std::move(rows);
    publish(std::move(next));
}

// Leaves the failure count and the wait alone, so going offline does not lengthen the backoff.
void CloudSyncStatusNotifier::setOffline() {
    CloudSyncStatusState next = state_;
    next.offline = true;
    publish(std::move(next));
}

void CloudSyncStatusNotifier::clearOffline() {
    CloudSyncStatusState next = state_;
    next.offline = false;
    publish(std::move(next));
}

// The end itself is outside the wait: a first failure at 1000 ms sets 31000, so 30999 is still
// backing off and 31000 is not.
bool CloudSyncStatusNotifier::isBackingOff(std::int64_t nowMs) const {
    return state_.backoffUntilMs && nowMs < *state_.backoffUntilMs;
}

void CloudSyncStatusNotifier::recordSuccess(std::int64_t nowMs, std::int64_t pending) {
    CloudSyncStatusState next = state_;
    next.lastSuccessAtMs = nowMs;
    next.pendingCount = pending;
    next.consecutiveFailures = 0;
    next.lastError.reset();
    next.backoffUntilMs.reset();
    next.pendingActivation = next.unauthorized = next.deviceConflict = next.offline = next.leaseLost = false;
    publish(std::move(next));
}

// The three refusal flags and leaseLost keep their values, so an earlier refusal stays visible
// through plain failures until a success or another refusal.
void CloudSyncStatusNotifier::recordFailure(const std::string& message, std::int64_t nowMs) {
    CloudSyncStatusState next = state_;
    const int n = next.consecutiveFailures + 1;
    next.lastError = message;
    next.consecutiveFailures = n;
    next.backoffUntilMs = nowMs + std::chrono::milliseconds(backoffDelay(n)).count();
    next.offline = false;
    publish(std::move(next));
}

// Sets all three flags each time, so a new refusal replaces the one before; each caller passes
// exactly one as true. It counts like any failure: after two earlier ones n is 3 and the wait 120
// seconds.
void CloudSyncStatusNotifier::refusal(const char* message, std::int64_t nowMs, bool pendingActivation,
                                      bool unauthorized, bool deviceConflict) {
    CloudSyncStatusState next = state_;
    const int n = next.consecutiveFailures + 1;
    next.pendingActivation = pendingActivation;
    next.unauthorized = unauthorized;
    next.deviceConflict = deviceConflict;
    next.offline = false;
    next.lastError = message;
    next.consecutiveFailures = n;
    next.backoffUntilMs = nowMs + std::chrono::milliseconds(backoffDelay(n)).count();
    publish(std::move(next));
}

void CloudSyncStatusNotifier::setPendingActivation(std::int64_t nowMs) {
    refusal("pending activation", nowMs, true, false, false);
}

void CloudSyncStatusNotifier::setUnauthorized(std::int64_t nowMs) {
    refusal("unauthorized", nowMs, false, true, false);
}

void CloudSyncStatusNotifier::setDeviceConflict(std::int64_t nowMs) {
    refusal("device conflict", nowMs, false, false, true);
}

// Adds no failure and no wait; the flag stays set until recordSuccess clears it.
void CloudSyncStatusNotifier::setLeaseLost() {
    CloudSyncStatusState next = state_;
    next.leaseLost = true;
    publish(std::move(next));
}

} // namespace glimmerpad::cloudsync

#pragma once

// What cloud sync looks like on this device: the retry schedule after failures, the status every
// screen that shows sync health watches, and the notifier the sync worker drives. UI thread.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace glimmerpad::cloudsync {

// Zero below one failure; otherwise 30 s × 2^(n−1), at most 300 s.
std::chrono::seconds backoffDelay(int consecutiveFailures);

struct CloudSyncStatusState {
    std::optional<std::int64_t> lastSuccessAtMs;  // the end of the last pass that emptied or advanced the outbox
    std::int64_t pendingCount = 0;
    std::optional<std::string> lastError;
    int consecutiveFailures = 0;
    std::optional<std::int64_t> backoffUntilMs;   // no unforced pass before this instant
    std::optional<std::string> endpoint;
    std::optional<std::string> storeId;
    bool pendingActivation = false;  // 403
    bool unauthorized = false;       // 401
    bool deviceConflict = false;     // 409
    bool offline = false;
    bool leaseLost = false;          // two passes in a row refused with 401
    std::map<std::string, int> rejectedRows;  // unresolved quarantined rows per table

    int rejectedRowCount() const;
    bool operator==(const CloudSyncStatusState&) const = default;
};

class CloudSyncStatusNotifier : public QObject {
    Q_OBJECT
public:
    explicit CloudSyncStatusNotifier(QObject* parent = nullptr) : QObject(parent) {}

    const CloudSyncStatusState& state() const { return state_; }
    // Replaces the state; tells the listeners when it changed.
    void publish(CloudSyncStatusState next);

    void setConnection(std::optional<std::string> endpoint, std::optional<std::string> storeId);
    void setPending(std::int64_t count);
    void setRejectedRows(std::map<std::string, int> rows);
    void setOffline();
    void clearOffline();
    bool isBackingOff(std::int64_t nowMs) const;
    int consecutiveFailures() const { return state_.consecutiveFailures; }
    void recordSuccess(std::int64_t nowMs, std::int64_t pending);
    void recordFailure(const std::string& message, std::int64_t nowMs);
    void setPendingActivation(std::int64_t nowMs);
    void setUnauthorized(std::int64_t nowMs);
    void setDeviceConflict(std::int64_t nowMs);
    void setLeaseLost();

signals:
    void changed();

private:
    // One more failure with its backoff, the refusal flags as given and the error's text.
    void refusal(const char* message, std::int64_t nowMs, bool pendingActivation, bool unauthorized, bool deviceConflict);

    CloudSyncStatusState state_;
};

} // namespace glimmerpad::cloudsync

#pragma once

#include "core/observability/obs_event.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::device {
class DevicePreferences;
}

namespace glimmerpad::obs {

class ObsLogger;

// The three counters read at one moment.
struct ObsMetricsSnapshot {
    std::int64_t errorCount = 0;
    std::int64_t apiFailureCount = 0;
    std::int64_t emergencySwitchCount = 0;
};

// Counts errors, failed cloud calls and switches into the emergency-buffer role in the device-local
// preferences, so that the counts survive restarts until a heartbeat has reported them.
class ObsMetrics {
public:
    static constexpr const char* kErrorKey = "obs_m_error";
    static constexpr const char* kApiFailureKey = "obs_m_apifail";
    static constexpr const char* kEmergencyKey = "obs_m_emergency";

    // The preferences must outlive the metrics.
    explicit ObsMetrics(device::DevicePreferences& prefs) : prefs_(prefs) {}

    void incErrorCount() noexcept;
    void incApiFailureCount() noexcept;
    void incEmergencySwitchCount() noexcept;

    ObsMetricsSnapshot snapshot() const;
    // Takes reported counts off; counts made after the snapshot stay. Never below 0.
    void subtract(const ObsMetricsSnapshot& reported) noexcept;

private:
    void bump(const char* key) noexcept;
    std::int64_t read(const char* key) const;

    device::DevicePreferences& prefs_;
    mutable std::mutex mutex_;
};

// The metrics object of the heartbeat, and the subtraction of what a successful heartbeat reported.
class HeartbeatMetricsSource {
public:
    HeartbeatMetricsSource(std::shared_ptr<ObsMetrics> metrics, std::function<std::int64_t()> outboxCount,
                           std::function<ObsLogLevel()> logLevel, int schemaVersion = 138);

    // {"schemaVersion", "errorCount", "apiFailureCount", "outboxBacklog", "emergencySwitchCount", "logLevel"}.
    nlohmann::ordered_json build();
    // After a successful heartbeat: subtracts the snapshot the last build reported.
    void commit();

private:
    std::shared_ptr<ObsMetrics> metrics_;
    std::function<std::int64_t()> outboxCount_;
    std::function<ObsLogLevel()> logLevel_;
    int schemaVersion_;
    std::mutex mutex_;
    std::optional<ObsMetricsSnapshot> last_;
};

// Turns the cloud sync worker's outcomes into events, breadcrumbs and counts; each alarm is raised
// once until it is re-armed.
class SyncObsBridge {
public:
    static constexpr int kFailureThreshold = 5;
    static constexpr std::int64_t kBacklogThreshold = 500;

    SyncObsBridge(std::shared_ptr<ObsLogger> logger, std::shared_ptr<ObsMetrics> metrics,
                  int failureThreshold = kFailureThreshold, std::int64_t backlogThreshold = kBacklogThreshold);

    void onSyncFailure(int consecutiveFailures, const std::string& message);
    void resetFailureState();
    void onBacklog(std::int64_t pendingRows);
    // Outbox sequence number to the cloud's reason, in the order given.
    void onRowsRejected(const std::vector<std::pair<std::int64_t, std::string>>& rejected);
    void onCloudFailure();

private:
    std::shared_ptr<ObsLogger> logger_;
    std::shared_ptr<ObsMetrics> metrics_;
    int failureThreshold_;
    std::int64_t backlogThreshold_;
    std::atomic<bool> failureReported_{false};
    std::atomic<bool> backlogReported_{false};
};

// Whether this device's primary accepts observability traffic (log requests and forwarded events).
class ObsPrimaryCapability {
public:
    enum class Supported { unknown, yes, no };

    // Run when the primary is first seen to accept the traffic (the uploader's poke).
    explicit ObsPrimaryCapability(std::function<void()> onSupported = {}) : onSupported_(std::move(onSupported)) {}

    void markSupported();
    void markUnsupported();
    void reset();
    Supported supported() const { return supported_.load(); }
    bool isSupported() const { return supported_.load() == Supported::yes; }
    void setOnSupported(std::function<void()> callback);

private:
    std::atomic<Supported> supported_{Supported::unknown};
    std::mutex mutex_;
    std::function<void()> onSupported_;
};

} // namespace glimmerpad::obs

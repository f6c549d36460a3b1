/*
 * Keeps event counters as decimal text in the preferences and hands them out in two steps: build()
 * snapshots them for a heartbeat, and commit() takes exactly that snapshot off again, so counts
 * made in between stay for the next one. Without a commit nothing is subtracted, and the next
 * build() includes the same counts again. Separately, a three-state flag notes whether something
 * is supported and runs a callback on the change to yes.
 */
#include "core/observability/obs_metrics.h"

#include "core/device/device_preferences.h"

#include <QDebug>

#include <algorithm>
#include <charconv>

namespace glimmerpad::obs {

namespace {
constexpr std::int64_t kCounterCeiling = 2147483648LL;   // 2^31
}

// Call with mutex_ held. A missing, malformed or overflowing text reads as 0, so the next bump
// stores 1.
std::int64_t ObsMetrics::read(const char* key) const {
    const auto text = prefs_.get(key);
    if (!text)
        return 0;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    return ec == std::errc() && end == text->data() + text->size() ? value : 0;
}

void ObsMetrics::bump(const char* key) noexcept {
    try {
        std::lock_guard lock(mutex_);
        prefs_.set(key, std::to_string(read(key) + 1));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[ObsMetrics] cannot count" << key << e.what();
    }
}

void ObsMetrics::incErrorCount() noexcept { bump(kErrorKey); }
void ObsMetrics::incApiFailureCount() noexcept { bump(kApiFailureKey); }
void ObsMetrics::incEmergencySwitchCount() noexcept { bump(kEmergencyKey); }

ObsMetricsSnapshot ObsMetrics::snapshot() const {
    std::lock_guard lock(mutex_);
    ObsMetricsSnapshot s;
    // If a read throws, the fields already filled are kept and the heartbeat can still be built.
    try {
        s.errorCount = read(kErrorKey);
        s.apiFailureCount = read(kApiFailureKey);
        s.emergencySwitchCount = read(kEmergencyKey);
    } catch (...) {
    }
    return s;
}

// A snapshot of 5 and two errors since then leave 7 stored, and 7 - 5 = 2 remain. The clamp holds
// a counter at 0 if its stored value got lost meanwhile. Each key has its own try, so one failed
// store does not stop the others.
void ObsMetrics::subtract(const ObsMetricsSnapshot& reported) noexcept {
    std::lock_guard lock(mutex_);
    const std::pair<const char*, std::int64_t> items[] = {
        {kErrorKey, reported.errorCount},
        {kApiFailureKey, reported.apiFailureCount},
        {kEmergencyKey, reported.emergencySwitchCount},
    };
    for (const auto& [key, value] : items) {
        try {
            prefs_.set(key, std::to_string(std::clamp<std::int64_t>(read(key) - value, 0, kCounterCeiling)));
        } catch (const std::exception& e) {
            qWarning().noquote() << "[ObsMetrics] cannot store" << key << e.what();
        }
    }
}

HeartbeatMetricsSource::HeartbeatMetricsSource(std::shared_ptr<ObsMetrics> metrics, std::function<std::int64_t()> outboxCount,
                                               std::function<ObsLogLevel()> logLevel, int schemaVersion)
    : metrics_(std::move(metrics)), outboxCount_(std::move(outboxCount)), logLevel_(std::move(logLevel)),
      schemaVersion_(schemaVersion) {}

nlohmann::ordered_json HeartbeatMetricsSource::build() {
    const ObsMetricsSnapshot s = metrics_->snapshot();
    {
        std::lock_guard lock(mutex_);
        last_ = s;
    }
    const std::int64_t backlog = outboxCount_ ? outboxCount_() : 0;
    const bool verbose = logLevel_ && logLevel_() == ObsLogLevel::verbose;
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["schemaVersion"] = schemaVersion_;
    out["errorCount"] = s.errorCount;
    out["apiFailureCount"] = s.apiFailureCount;
    out["outboxBacklog"] = backlog;
    out["emergencySwitchCount"] = s.emergencySwitchCount;
    out["logLevel"] = verbose ? "verbose" : "normal";
    return out;
}

void HeartbeatMetricsSource::commit() {
    std::optional<ObsMetricsSnapshot> s;
    {
        std::lock_guard lock(mutex_);
        // Taking the snapshot out makes a second commit without a new build do nothing, so no
        // count is subtracted twice.
        s.swap(last_);
    }
    if (s)
        metrics_->subtract(*s);
}

void ObsPrimaryCapability::markSupported() {
    // Only the step into yes goes on to the callback; after reset() or markUnsupported() the next
    // call runs it again. It is called outside the lock, so it may itself call setOnSupported().
    if (supported_.exchange(Supported::yes) == Supported::yes)
        return;
    std::function<void()> callback;
    {
        std::lock_guard lock(mutex_);
        callback = onSupported_;
    }
    if (callback) {
        try {
            callback();
        } catch (...) {
        }
    }
}

void ObsPrimaryCapability::markUnsupported() {
    supported_ = Supported::no;
}

void ObsPrimaryCapability::reset() {
    supported_ = Supported::unknown;
}

void ObsPrimaryCapability::setOnSupported(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    onSupported_ = std::move(callback);
}

} // namespace glimmerpad::obs

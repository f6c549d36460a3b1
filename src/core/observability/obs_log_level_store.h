#pragma once

#include "core/observability/obs_event.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <optional>
#include <string>

namespace glimmerpad::device {
class DevicePreferences;
}

namespace glimmerpad::obs {

// The device's log level with the time at which verbose ends; survives restarts until that time.
// The level can be read from any thread; apply() belongs to the thread that made the store.
class ObsLogLevelStore : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kLevelKey = "obs_log_level";
    static constexpr const char* kUntilKey = "obs_log_level_until";

    // Restores a verbose period that has not ended yet; the preferences must outlive the store.
    explicit ObsLogLevelStore(device::DevicePreferences& prefs, ObsClock clock = systemNowMs, QObject* parent = nullptr);

    // Sets the level from a remote command: "normal", or "verbose" with an end time in ms.
    // False when the level is not supported (or verbose has no end); nothing changes then.
    bool apply(const std::string& level, std::optional<std::int64_t> untilTs);

    ObsLogLevel level() const noexcept { return level_.load(); }
    // The stored end of verbose, when verbose.
    std::optional<std::int64_t> verboseUntil() const;

private:
    void persist(ObsLogLevel level, std::optional<std::int64_t> until);
    void armRestore(std::int64_t until);
    void onRestoreTimer();

    device::DevicePreferences& prefs_;
    ObsClock clock_;
    std::atomic<ObsLogLevel> level_{ObsLogLevel::normal};
    std::atomic<std::int64_t> until_{0};
    QTimer restore_;
};

} // namespace glimmerpad::obs

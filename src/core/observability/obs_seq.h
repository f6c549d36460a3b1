#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace glimmerpad::device {
class DevicePreferences;
}

namespace glimmerpad::obs {

// The device-wide sequence of events and breadcrumbs. Numbers are handed out from blocks of 1000
// whose end is stored ahead of use ("obs_seq_high"), so they keep rising across restarts.
class ObsSeq {
public:
    static constexpr std::int64_t kBlock = 1000;

    // Reserves the first block; the preferences must outlive the sequence.
    static std::shared_ptr<ObsSeq> load(device::DevicePreferences& prefs);

    std::int64_t next();

private:
    ObsSeq(device::DevicePreferences& prefs, std::int64_t next, std::int64_t high)
        : prefs_(prefs), next_(next), high_(high) {}
    void store(std::int64_t high);

    device::DevicePreferences& prefs_;
    std::mutex mutex_;
    std::int64_t next_;
    std::int64_t high_;
};

} // namespace glimmerpad::obs

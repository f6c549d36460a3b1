#pragma once

#include "core/device/device_preferences.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {

struct RosterPrimary {
    std::string deviceId;
    std::string certFingerprint;
};

struct RosterDevice {
    std::string deviceId;
    std::string publicKey;
    nlohmann::ordered_json name;        // as the cloud sent it
    std::string role;
    nlohmann::ordered_json lastSeenAt;  // as the cloud sent it
};

// A device entry that was left out of a roster: its place in the list and why.
struct RosterRejectedDevice {
    std::size_t index = 0;
    std::string reason;
};

struct RosterResult {
    long long rosterVersion = 0;
    std::optional<RosterPrimary> primary;
    std::vector<RosterDevice> devices;
    // Entries of the device list that could not be read. They are left out and the other devices
    // kept: one bad entry must not lock every other device out of the store.
    std::vector<RosterRejectedDevice> rejectedDevices;

    // Throws std::invalid_argument when the roster itself (its version or primary) is malformed.
    static RosterResult fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;
};

// The cached device roster, kept in the device preferences under "device_roster_cache".
class RosterStore {
public:
    explicit RosterStore(device::DevicePreferences& prefs) : prefs_(prefs) {}

    // The cached roster; nullopt when there is none or it cannot be read at all. Device entries that
    // cannot be read are left out, listed in rejectedDevices and logged.
    std::optional<RosterResult> load() const;
    void save(const RosterResult& roster);
    std::optional<std::string> publicKeyFor(const std::string& deviceId) const;
    std::optional<std::string> primaryCertFingerprint() const;
    std::optional<std::string> primaryDeviceId() const;
    // The display name of the first cached device with that id whose name is a non-empty text; none
    // otherwise, also when the roster cannot be read.
    std::optional<std::string> nameFor(const std::string& deviceId) const;

private:
    device::DevicePreferences& prefs_;
};

} // namespace glimmerpad::network

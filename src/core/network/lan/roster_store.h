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

struct RosterResult {
    long long rosterVersion = 0;
    std::optional<RosterPrimary> primary;
    std::vector<RosterDevice> devices;

    // Throws std::invalid_argument when the shape is wrong.
    static RosterResult fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;
};

// The cached device roster, kept in the device preferences under "device_roster_cache".
class RosterStore {
public:
    explicit RosterStore(device::DevicePreferences& prefs) : prefs_(prefs) {}

    std::optional<RosterResult> load() const;
    void save(const RosterResult& roster);
    std::optional<std::string> publicKeyFor(const std::string& deviceId) const;
    std::optional<std::string> primaryCertFingerprint() const;
    std::optional<std::string> primaryDeviceId() const;

private:
    device::DevicePreferences& prefs_;
};

} // namespace glimmerpad::network

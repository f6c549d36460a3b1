#pragma once

#include "core/device/device_preferences.h"

#include <optional>
#include <string>

namespace glimmerpad::device {

enum class DeviceRole { primary, secondary, emergencyBuffer };
const char* deviceRoleName(DeviceRole role);

bool isUsablePrimaryAddress(const std::optional<std::string>& address);
// A device left in the emergency-buffer role without a usable primary address boots as primary.
std::optional<std::string> resolveBootRoleString(const std::optional<std::string>& role,
                                                 const std::optional<std::string>& address);
DeviceRole bootRole(const DevicePreferences& prefs);

// Keeps the role in the preferences; each switch writes first and changes the state last.
class DeviceRoleNotifier {
public:
    explicit DeviceRoleNotifier(DevicePreferences& prefs) : prefs_(prefs), role_(bootRole(prefs)) {}
    DeviceRole role() const { return role_; }
    void switchToPrimary();
    void switchToSecondary(const std::string& primaryAddress);
    void enterEmergencyBuffer();

private:
    DevicePreferences& prefs_;
    DeviceRole role_;
};

// The stored "device_id", or a new random UUID v4 stored under it.
std::string loadOrCreateDeviceId(DevicePreferences& prefs);
std::string detectDeviceModel();

inline constexpr bool supportsOnTerminalPayment = false;
inline constexpr bool supportsExitProgram = true;

} // namespace glimmerpad::device

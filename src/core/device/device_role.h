#pragma once

#include "core/device/change_listeners.h"
#include "core/device/device_preferences.h"

#include <QString>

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
// Listeners hear of every change of the role (a switch to the role already held is none).
class DeviceRoleNotifier {
public:
    explicit DeviceRoleNotifier(DevicePreferences& prefs) : prefs_(prefs), role_(bootRole(prefs)) {}
    DeviceRole role() const { return role_; }
    void switchToPrimary();
    void switchToSecondary(const std::string& primaryAddress);
    void enterEmergencyBuffer();
    [[nodiscard]] Subscription onChanged(std::function<void(DeviceRole)> listener) {
        return listeners_.add(std::move(listener));
    }

private:
    void setRole(DeviceRole role);

    DevicePreferences& prefs_;
    DeviceRole role_;
    ChangeListeners<DeviceRole> listeners_;
};

// The stored "primary_device_ip", read on first use and kept until invalidated: code that stores a
// new address invalidates it afterwards. Listeners hear when a re-read finds another value.
class PrimaryAddressProvider {
public:
    explicit PrimaryAddressProvider(const DevicePreferences& prefs) : prefs_(prefs) {}
    const std::optional<std::string>& address();
    void invalidate();
    [[nodiscard]] Subscription onChanged(std::function<void()> listener) { return listeners_.add(std::move(listener)); }

private:
    const DevicePreferences& prefs_;
    bool read_ = false;
    std::optional<std::string> address_;
    ChangeListeners<> listeners_;
};

// This device's id and model as the rest of the program reads them: "unknown" until start-up sets
// them.
struct DeviceFacts {
    std::string deviceId = "unknown";
    std::string deviceModel = "unknown";
};

// The stored "device_id", or a new random UUID v4 stored under it.
std::string loadOrCreateDeviceId(DevicePreferences& prefs);
// Where the model name is read from on a platform that keeps it in files (Linux DMI).
struct DeviceModelSource {
    QString productNamePath = QStringLiteral("/sys/class/dmi/id/product_name");
    QString vendorPath = QStringLiteral("/sys/class/dmi/id/sys_vendor");
};
inline constexpr const char* kUnknownDeviceModel = "Android device";
// The platform's product name for this machine (the Windows product name; on Linux the DMI product
// name, led by its maker when that adds something); on any failure the fixed fallback text.
std::string detectDeviceModel(const DeviceModelSource& source = {});

inline constexpr bool supportsOnTerminalPayment = false;
inline constexpr bool supportsExitProgram = true;

} // namespace glimmerpad::device

#pragma once

namespace glimmerpad::device {

class DevicePreferences;

// Whether this device plays a sound for a new notification: the device-local preference
// "notification_sound_enabled", on until it is set.
class NotificationSoundService {
public:
    static constexpr const char* kEnabledKey = "notification_sound_enabled";

    // The preferences must outlive the service.
    explicit NotificationSoundService(DevicePreferences& prefs) : prefs_(prefs) {}

    // True when never set; only a stored "false" turns it off.
    bool enabled() const;
    // Stores the value; returns once it is stored. Throws std::runtime_error when it cannot be.
    void setEnabled(bool value);

private:
    DevicePreferences& prefs_;
};

} // namespace glimmerpad::device

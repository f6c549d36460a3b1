/*
 * Keeps one on/off setting as the text "true" or "false" and reads it from the preferences on each
 * call, so a change takes effect at once.
 */
#include "core/device/notification_sound_service.h"

#include "core/device/device_preferences.h"

namespace glimmerpad::device {

bool NotificationSoundService::enabled() const {
    const std::optional<std::string> stored = prefs_.get(kEnabledKey);
    return !stored || *stored != "false";
}

void NotificationSoundService::setEnabled(bool value) {
    prefs_.set(kEnabledKey, value ? "true" : "false");
}

} // namespace glimmerpad::device

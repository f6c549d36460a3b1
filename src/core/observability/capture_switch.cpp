/*
 * Holds the capture state in memory, read once at construction and written to the preferences on
 * every `set`.
 */
#include "core/observability/capture_switch.h"

namespace glimmerpad::obs {

ObsCaptureSwitch::ObsCaptureSwitch(device::DevicePreferences& preferences, QObject* parent)
    : QObject(parent), preferences_(preferences) {
    const auto stored = preferences_.get(kPreferenceKey);
    // Only the exact texts "false" and "0" turn it off.
    enabled_ = !(stored && (*stored == "false" || *stored == "0"));
}

void ObsCaptureSwitch::set(bool enabled) {
    const bool was = enabled_;
    enabled_ = enabled;
    if (was != enabled)
        emit changed(enabled);
    preferences_.set(kPreferenceKey, enabled ? "true" : "false");
}

} // namespace glimmerpad::obs

#pragma once

#include "core/device/device_preferences.h"

#include <QObject>

namespace glimmerpad::obs {

// The one on/off switch of navigation, input and tap capture. Persisted on the device; the cloud
// flips it through a remote command, and a secondary copies its primary's state.
class ObsCaptureSwitch : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kPreferenceKey = "obs_capture_enabled";

    // A missing (or unreadable) stored value reads as on.
    explicit ObsCaptureSwitch(device::DevicePreferences& preferences, QObject* parent = nullptr);

    bool enabled() const { return enabled_; }
    // The state changes (and `changed` is emitted) before the value is stored, so readers see the
    // new state at once; a failure to store it reaches the caller.
    void set(bool enabled);

signals:
    void changed(bool enabled);

private:
    device::DevicePreferences& preferences_;
    bool enabled_ = true;
};

// Capture is on when there is no switch or the switch is on.
inline bool captureOn(const ObsCaptureSwitch* captureSwitch) { return !captureSwitch || captureSwitch->enabled(); }

} // namespace glimmerpad::obs

#pragma once

#include "shared/boot/root_module.h"

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::settings {

// The store settings the appointment calendar reads (slot interval, 24-hour clock, store hours),
// published for the appointment feature, which stands below the settings.
class ApptCalendarSettingsModule final : public boot::FeatureModule {
public:
    explicit ApptCalendarSettingsModule(boot::RootObjects&) {}
    void build(const boot::AppContext&) override {}
    void publish(boot::AppContext& context) override;
};

} // namespace glimmerpad::settings

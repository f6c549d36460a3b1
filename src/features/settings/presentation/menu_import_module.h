#pragma once

#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"

#include "shared/ui/screen_services.h"

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::settings {

// The menu's photo import screen, over the device's client of the primary.
class MenuImportModule final : public boot::FeatureModule {
public:
    explicit MenuImportModule(boot::RootObjects&) {}
    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext&) override {}
    // "menuAiImport".
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;

private:
    ScreenServices services_;
};

} // namespace glimmerpad::settings

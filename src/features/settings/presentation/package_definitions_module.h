#pragma once

#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"

#include <memory>

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::settings {

struct PackageDefinitionScreenNeeds;

// The screens of the store's prepaid definitions: the service packages and the gift certificates,
// each a list with its form, under the package permission.
class PackageDefinitionsModule final : public boot::FeatureModule {
public:
    explicit PackageDefinitionsModule(boot::RootObjects&) {}
    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext&) override {}
    // "servicePackages" and "giftCertificates".
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;

private:
    std::shared_ptr<const PackageDefinitionScreenNeeds> needs_;
};

} // namespace glimmerpad::settings

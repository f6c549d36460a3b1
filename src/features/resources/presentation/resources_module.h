#pragma once

// The resources feature: the device's one client of the store's rooms, chairs and equipment. Built
// before the features that show resources (the ticket panel's picker, the front desk's strip and
// busy warning), which read it from the container, with the resource reads those screens share.

#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"

#include <memory>

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::resources {

class ResourceQueries;
class ResourceRepository;

class ResourcesModule final : public boot::FeatureModule {
public:
    explicit ResourcesModule(boot::RootObjects& objects) : objects_(objects) {}

    // The repository over the screen services' client, so it follows a client rebuilt for a new
    // primary, and the shared reads on the domain bus.
    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;

private:
    boot::RootObjects& objects_;
    std::shared_ptr<ResourceRepository> repository_;
    ResourceQueries* queries_ = nullptr;
};

} // namespace glimmerpad::resources

// What the resources feature publishes.
namespace glimmerpad::boot::providers {
inline constexpr Provider<std::shared_ptr<resources::ResourceRepository>> resourceRepository{"resourceRepositoryProvider"};
// The active and all resources, each service's resources, the service links and the resources
// open tickets hold.
inline constexpr Provider<resources::ResourceQueries*> resourceQueries{"resourceQueriesProvider"};
} // namespace glimmerpad::boot::providers

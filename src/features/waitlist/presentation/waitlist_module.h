#pragma once

// The waitlist feature: its repository over the screen services' client and the page at "/waitlist".

#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"

#include <memory>

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::waitlist {

class WaitlistRepository;

class WaitlistModule final : public boot::FeatureModule {
public:
    explicit WaitlistModule(boot::RootObjects& objects) : objects_(objects) {}

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;

private:
    boot::RootObjects& objects_;
    std::shared_ptr<WaitlistRepository> repository_;
};

} // namespace glimmerpad::waitlist

namespace glimmerpad::boot::providers {
inline constexpr Provider<std::shared_ptr<waitlist::WaitlistRepository>> waitlistRepository{
    "waitlistRepositoryProvider"};
} // namespace glimmerpad::boot::providers

#pragma once

#include "app/boot/boot_role.h"
#include "core/device/change_listeners.h"
#include "shared/boot/root_module.h"
#include "shared/boot/late_slot.h"
#include "shared/boot/root_objects.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace glimmerpad::network {
class ApiClient;
class MoneyFailureNotifier;
class NetworkProviders;
class PrimaryConnectionMonitor;
}

namespace glimmerpad::boot {

// The device's clients of its primary (rebuilt when the role or the primary's address changes),
// the watch on the link to the primary, and the notifier of money writes whose outcome is unknown.
class NetworkModule final : public RootModule {
public:
    struct Inputs {
        RoleStart role = RoleStart::primary;
        std::uint16_t apiPort = 0;
    };
    explicit NetworkModule(RootObjects& objects);

    // Over what the device, identity, observability, server and sign-in modules published. The
    // emergency buffer the clients switch to is the sync module's, which fills the slot this module
    // publishes.
    void build(const AppContext& context, const Inputs& in);
    void publish(AppContext& context) override;
    void stop() override;

    network::NetworkProviders& providers() const { return *providers_; }
    // The client of the primary as it is now; none while the device has no primary.
    std::shared_ptr<network::ApiClient> client() const;

private:
    RootObjects& objects_;
    network::NetworkProviders* providers_ = nullptr;
    network::PrimaryConnectionMonitor* linkWatch_ = nullptr;
    network::MoneyFailureNotifier* moneyFailures_ = nullptr;
    device::Subscription roleWatch_;
    LateSlot<void(const std::string& primary)> startBuffer_;
};

} // namespace glimmerpad::boot

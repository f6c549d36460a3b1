#pragma once

#include "app/boot/boot_role.h"
#include "core/sync/unrecorded_card_ops_changes.h"
#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

#include <QPointer>
#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace glimmerpad::device {
class DevicePreferences;
class PrimaryAddressProvider;
}
namespace glimmerpad::network {
class PrimaryLocator;
}
namespace glimmerpad::sync {
class SecondaryPresencePinger;
class SecondaryRosterRefresher;
class SyncBufferService;
class UnbookedCardReporter;
}
namespace glimmerpad::terminal {
class PendingSaleStore;
}

namespace glimmerpad::boot {

// A secondary's upkeep of its link to the primary (the roster, presence pings, the emergency buffer
// and its replay into the primary) and the card charges no bill holds, which go to the primary.
class SyncModule final : public RootModule {
public:
    explicit SyncModule(RootObjects& objects) : objects_(objects) {}

    // Over what the device, identity, observability and network modules published; it fills the
    // network module's emergency buffer slot.
    void build(const AppContext& context, std::uint16_t apiPort);
    // What the device's role calls for: a primary replays what it buffered; a secondary refreshes
    // its roster, then pings its presence (and an emergency buffer starts buffering).
    void startRole(RoleStart role);
    // Whatever an earlier run left unreported goes to the primary now, without holding up start-up.
    void reportUnbookedCharges();
    void publish(AppContext& context) override;
    void stop() override;


private:
    RootObjects& objects_;
    sync::SecondaryRosterRefresher* rosterRefresher_ = nullptr;
    sync::SecondaryPresencePinger* presencePinger_ = nullptr;
    std::shared_ptr<sync::SyncBufferService> buffer_;
    std::shared_ptr<sync::UnrecordedCardOpsChanges> unrecordedChanges_ = std::make_shared<sync::UnrecordedCardOpsChanges>();
    std::shared_ptr<terminal::PendingSaleStore> pendingSales_;
    std::shared_ptr<sync::UnbookedCardReporter> unbookedReporter_;
    std::function<std::shared_ptr<network::PrimaryLocator>()> locatorFactory_;
    device::PrimaryAddressProvider* primaryAddress_ = nullptr;
    device::DevicePreferences* preferences_ = nullptr;
    // Ends the role's start-up sequence when the module stops first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~SyncModule() override { *alive_ = false; }
};

} // namespace glimmerpad::boot

#pragma once

#include "core/observability/obs_event.h"
#include "shared/boot/late_slot.h"
#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::device {
class DevicePreferences;
class DeviceRoleNotifier;
class PrimaryAddressProvider;
}
namespace glimmerpad::network {
class NetworkProviders;
class AccountsClient;
class RosterStore;
}
namespace glimmerpad::storage {
class SecureCredentialStore;
}
namespace glimmerpad::obs {
class ObsLogger;
class ObsServices;
class RemoteLogRequestStore;
class SecondaryLogRelayKeeper;
class ObsScreenContext;
class BundleUploader;
class ExecutedCommandStore;
class CommandExecutor;
class CommandPoll;
}
namespace glimmerpad::capture {
class ObsTapCapture;
}

namespace glimmerpad::boot {

// The event logger and everything behind it (the queue, the ring files, the uploader and its
// sinks), the log files the cloud asked of the store's devices, and a secondary's relay of its
// events to its primary.
class ObservabilityModule final : public RootModule {
public:
    explicit ObservabilityModule(RootObjects& objects) : objects_(objects) {}

    // Over what the device and identity modules published: the data directory, the preferences,
    // the device's id, the store, the secrets, the primary's address and the roster.
    void build(const AppContext& context, std::uint16_t apiPort);
    // Once the network clients exist (the network module published them): a secondary's events
    // reach its primary through them.
    void buildRelay(const AppContext& context);
    // Once the cloud roster service exists (the sync module published it): the cloud's diagnostic
    // commands, their executor with the log bundles it uploads, and the poll that feeds it, which
    // fills the command poll slot.
    void buildCommands(const AppContext& context);
    void publish(AppContext& context) override;
    void stop() override;

    obs::ObsServices* servicesOrNull() const { return obs_; }
    std::shared_ptr<obs::ObsLogger> logger() const;

private:
    RootObjects& objects_;
    std::shared_ptr<network::AccountsClient> accounts_;
    obs::ObsServices* obs_ = nullptr;
    obs::RemoteLogRequestStore* remoteLogs_ = nullptr;
    obs::SecondaryLogRelayKeeper* relay_ = nullptr;
    obs::ObsScreenContext* screens_ = nullptr;
    capture::ObsTapCapture* taps_ = nullptr;
    LateSlot<void()> commandPoll_{"command poll", [] {}};
    obs::CommandPoll* poll_ = nullptr;
};

} // namespace glimmerpad::boot

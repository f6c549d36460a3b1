#pragma once

#include "core/observability/obs_event.h"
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
}

namespace glimmerpad::boot {

// The event logger and everything behind it (the queue, the ring files, the uploader and its
// sinks), the log files the cloud asked of the store's devices, and a secondary's relay of its
// events to its primary.
class ObservabilityModule final : public RootModule {
public:
    struct Inputs {
        QString dataDirectory;
        device::DevicePreferences* preferences = nullptr;
        std::string deviceId;
        db::AppDatabase* database = nullptr;
        storage::SecureCredentialStore* secrets = nullptr;
        device::PrimaryAddressProvider* primaryAddress = nullptr;
        network::RosterStore* roster = nullptr;
        std::uint16_t apiPort = 0;
    };
    explicit ObservabilityModule(RootObjects& objects) : objects_(objects) {}

    void build(const Inputs& in);
    // Once the network clients exist: a secondary's events reach its primary through them.
    void buildRelay(network::NetworkProviders& providers, device::DeviceRoleNotifier& roles);
    void publish(AppContext& context) override;
    void stop() override;

    obs::ObsServices& services() const { return *obs_; }
    obs::ObsServices* servicesOrNull() const { return obs_; }
    obs::RemoteLogRequestStore& remoteLogs() const { return *remoteLogs_; }
    std::shared_ptr<obs::ObsLogger> logger() const;
    // Files a warning with its context and the failure; dropped before the logger exists.
    void reportWarning(std::string type, std::string message, nlohmann::ordered_json context,
                       std::exception_ptr error) const;
    // What the screens file their events with.
    std::function<void(obs::ObsEventDraft)> reporter() const;
    obs::SecondaryLogRelayKeeper* relay() const { return relay_; }

private:
    RootObjects& objects_;
    obs::ObsServices* obs_ = nullptr;
    obs::RemoteLogRequestStore* remoteLogs_ = nullptr;
    obs::SecondaryLogRelayKeeper* relay_ = nullptr;
};

} // namespace glimmerpad::boot

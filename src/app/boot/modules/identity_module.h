#pragma once

#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace glimmerpad::network {
class ActionTokenService;
class DeviceCertService;
class DeviceKeypair;
class LanAuthService;
class RosterStore;
}
namespace glimmerpad::storage {
class SecureCredentialStore;
}

namespace glimmerpad::boot {

// The device's identity on the store network: its secrets, the roster of known devices, its
// certificate and keys, LAN authentication and the staff action tokens the server hands out.
class IdentityModule final : public RootModule {
public:
    using SecureStoreFactory = std::function<std::unique_ptr<storage::SecureCredentialStore>(const QString&)>;
    explicit IdentityModule(RootObjects& objects) : objects_(objects) {}

    // The secure store the environment makes, else the platform's in the data directory (both read
    // from the container, as the device module published them).
    void build(const AppContext& context, const SecureStoreFactory& secureStore);
    void publish(AppContext& context) override;

private:
    RootObjects& objects_;
    storage::SecureCredentialStore* secrets_ = nullptr;
    network::RosterStore* roster_ = nullptr;
    network::DeviceCertService* certs_ = nullptr;
    network::DeviceKeypair* keypair_ = nullptr;
    network::LanAuthService* lanAuth_ = nullptr;
    network::ActionTokenService* actionTokens_ = nullptr;
    std::string certFingerprint_;
};

} // namespace glimmerpad::boot

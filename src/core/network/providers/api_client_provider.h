#pragma once

#include "core/device/change_listeners.h"
#include "core/device/device_role.h"
#include "core/network/providers/api_client_builder.h"
#include "core/network/server/api_server.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::network {

// Owns one built client bundle: builds it on first use and, when told that what it was built from
// has changed, closes all three of its clients at once (requests in flight end cancelled) and
// builds a new one on the next use. Nothing of an old build is reused.
class ClientBundleProvider {
public:
    explicit ClientBundleProvider(std::function<ApiClientBundle()> build) : build_(std::move(build)) {}
    virtual ~ClientBundleProvider();
    ClientBundleProvider(const ClientBundleProvider&) = delete;
    ClientBundleProvider& operator=(const ClientBundleProvider&) = delete;

    std::shared_ptr<ApiClient> client() { return bundle().api; }
    const ApiClientBundle& bundle();
    // Closes the current build; the next use builds anew. Dependents are told.
    void invalidate();
    [[nodiscard]] device::Subscription onInvalidated(std::function<void()> listener) {
        return invalidated_.add(std::move(listener));
    }
    int builds() const { return builds_; }

private:
    std::function<ApiClientBundle()> build_;
    std::optional<ApiClientBundle> current_;
    int builds_ = 0;
    device::ChangeListeners<> invalidated_;
};

// What every build of the API client shares; role, stored primary address and sandbox port are
// read at each build.
struct ApiClientProviderWiring {
    ApiClientInputs inputs;                                   // role, address and sandbox port are ignored
    device::DeviceRoleNotifier* roles = nullptr;
    device::PrimaryAddressProvider* primaryAddress = nullptr;
    // A fresh observability interceptor for each build; third in the chain when given.
    std::function<std::shared_ptr<Interceptor>()> observability;
};

// The one API client of the program. Rebuilt when the device role, the stored primary address or
// the guided tour's sandbox port changes, and after a successful pin re-bootstrap.
class ApiClientProvider : public ClientBundleProvider {
public:
    explicit ApiClientProvider(ApiClientProviderWiring wiring);
    void setSandboxPort(std::optional<std::uint16_t> port);
    // Changes what every later build shares and builds anew on the next use.
    void rewire(const std::function<void(ApiClientInputs&)>& change);

private:
    ApiClientBundle buildNow();

    ApiClientProviderWiring w_;
    std::optional<std::uint16_t> sandboxPort_;
    std::shared_ptr<ApiClientProvider*> self_;   // lets a rebuild request outlive this object safely
    device::Subscription roleWatch_, addressWatch_;
};

// The observability relay client: rebuilt when the device role or the stored primary address
// changes.
class ObsLanDioProvider : public ClientBundleProvider {
public:
    ObsLanDioProvider(ApiClientInputs inputs, device::DeviceRoleNotifier& roles,
                      device::PrimaryAddressProvider& primaryAddress);

private:
    device::Subscription roleWatch_, addressWatch_;
};

// The network objects one process holds: the two rebuilt clients above, the LAN probe client, and
// the values that outlive every rebuild.
class NetworkProviders {
public:
    struct Wiring {
        device::DeviceRoleNotifier* roles = nullptr;
        device::PrimaryAddressProvider* primaryAddress = nullptr;
        // Device id, roster, key pair, local minting, staff session, write tracker, recovery,
        // database, emergency switch, events and transport overrides; registry, epoch cache, own
        // fingerprint and rebuild are filled in here.
        ApiClientInputs inputs;
        std::optional<std::string> ownCertFingerprint;
        std::function<std::shared_ptr<Interceptor>()> observability;
        std::function<std::shared_ptr<ApiClient>()> lanProbeClient;   // the real one when unset
    };
    explicit NetworkProviders(Wiring wiring);

    ApiClientProvider& apiClientProvider() { return *apiClient_; }
    ObsLanDioProvider& obsLanDioProvider() { return *obsLanDio_; }
    std::shared_ptr<ApiClient> lanProbeClient() const { return lanProbe_; }
    PrimaryEpochCache& primaryEpochCache() { return *epochs_; }
    CertificateTicketRegistry& certificateTicketRegistry() { return *registry_; }
    const std::optional<std::string>& primaryOwnCertFingerprint() const { return ownFingerprint_; }
    // The API client aims at this device's own server as it serves now (its bound port, its LAN
    // sessions, its certificate) whenever the role is primary: after a device that started as a
    // secondary became the primary, or after the server was bound again. Built anew on the next use.
    void followServingHost(ApiServerHost& host);

private:
    std::unique_ptr<PrimaryEpochCache> epochs_ = std::make_unique<PrimaryEpochCache>();
    std::unique_ptr<CertificateTicketRegistry> registry_ = std::make_unique<CertificateTicketRegistry>();
    std::optional<std::string> ownFingerprint_;
    std::shared_ptr<ApiClient> lanProbe_;
    std::unique_ptr<ApiClientProvider> apiClient_;
    std::unique_ptr<ObsLanDioProvider> obsLanDio_;
};

// The wiring of a device that serves the API itself: its own identity, roster and certificate, its
// LAN session minted by its own LAN service, and its client aimed at the port it listens on.
NetworkProviders::Wiring servingDeviceWiring(ApiServerHost& host, device::DeviceRoleNotifier& roles,
                                             device::PrimaryAddressProvider& primaryAddress);

} // namespace glimmerpad::network

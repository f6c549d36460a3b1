#pragma once

#include "core/device/device_role.h"
#include "core/network/client/action_token_interceptor.h"
#include "core/network/client/emergency_buffer.h"
#include "core/network/client/money_failure.h"
#include "core/network/lan/api_address.h"
#include "core/network/lan/lan_session.h"
#include "core/network/lan/primary_discovery.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::data {
class DomainBus;
}

namespace glimmerpad::network {

// What the API client is built from; the client is built again whenever the role, the stored
// primary address or the guided tour's sandbox changes, and after a pin re-bootstrap.
struct ApiClientInputs {
    device::DeviceRole role = device::DeviceRole::primary;
    std::optional<std::string> primaryAddress;           // the stored one; "null" and "" are unusable
    std::string deviceId;
    std::optional<std::uint16_t> sandboxPort;            // while the guided tour's sandbox serves
    // The configured API port: the port of the primary on the LAN.
    std::uint16_t apiPort = kDefaultApiPort;
    // The port this device's own server is bound to, when it serves; apiPort otherwise.
    std::optional<std::uint16_t> loopbackPort;
    std::optional<std::string> ownCertFingerprint;       // this device's certificate
    RosterStore* roster = nullptr;
    DeviceKeypair* keypair = nullptr;
    // On a device that talks to itself: the primary's own LAN service mints the session.
    std::function<std::string(const std::string& deviceId)> localMint;

    StaffSessionPort* staff = nullptr;
    SessionSafety* safety = nullptr;
    AuthorizationRecovery* recovery = nullptr;
    CertificateTicketRegistry* registry = nullptr;
    PrimaryEpochCache* epochs = nullptr;
    db::AppDatabase* database = nullptr;                 // the local write buffer
    std::shared_ptr<Interceptor> observability;          // third in the chain, when given
    // Told the domains each reply of the primary names (first in the chain, and on the LAN retry).
    data::DomainBus* domains = nullptr;

    // Run when a secondary loses its primary: switch role, start the buffer replay (wired by the
    // composition root); only used for a secondary with a usable primary address.
    std::function<void()> emergencySwitch;
    // Asked to rebuild the client after a successful pin re-bootstrap.
    std::function<void()> rebuild;
    std::function<void(const ClientEvent&)> reportEvent;

    // Makes the transport for a base address and pin getter; Qt Network with pinning by default.
    std::function<std::shared_ptr<HttpTransport>(const std::string& baseUrl, PinGetter pin)> transport;
    // Makes the accept-any client the pin re-bootstrap probes a host with; Qt Network by default.
    ClientSource probeClients;
};

struct ApiClientBundle {
    std::string baseUrl;
    std::string pin;
    bool loopback = false;
    std::shared_ptr<ApiClient> api;          // the five interceptors
    std::shared_ptr<ApiClient> handshake;    // the LAN handshake, no interceptors
    std::shared_ptr<ApiClient> plainRetry;   // the LAN retry: only the changed domains' interceptor
    std::shared_ptr<LanSessionService> lanSessions;

    // Closes the three clients together, cancelling their requests in flight; done when the
    // client is replaced.
    void close();
};

inline constexpr const char* kUnsyncedFingerprint = "sha256:unsynced";
inline constexpr ClientLimits kRelayLimits{std::chrono::seconds(5), std::chrono::seconds(10), std::chrono::seconds(60)};

ApiClientBundle buildApiClient(const ApiClientInputs& inputs);

// The client a secondary's observability components talk to the primary through: one LAN
// session interceptor, no local minting, pinned at each handshake to the roster's primary.
ApiClientBundle buildObservabilityRelayClient(const ApiClientInputs& inputs);

} // namespace glimmerpad::network

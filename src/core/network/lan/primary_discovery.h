#pragma once

#include "core/network/client/api_client.h"
#include "core/network/client/money_failure.h"
#include "core/network/lan/api_address.h"
#include "core/network/lan/device_identity.h"
#include "core/network/lan/roster_store.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {

struct PrimaryCandidate {
    std::string host;
    std::string deviceId;
};

struct VerifiedPrimary {
    std::string host;
    long long rosterVersion = 0;
};

// host -> its /health reply as a JSON object, or none.
using HealthProbe = std::function<QCoro::Task<std::optional<nlohmann::json>>(std::string host)>;
using CandidateVerifier = std::function<QCoro::Task<std::optional<VerifiedPrimary>>(PrimaryCandidate)>;
// host -> a client to the host's API port that accepts any certificate (the verifier checks it).
using ClientSource = std::function<std::shared_ptr<ApiClient>(const std::string& host)>;

// Discovery and pin re-bootstrap probes give up quickly: a full sweep runs 8 batches, each as long
// as its slowest host.
inline constexpr ClientLimits kDiscoveryProbeLimits{std::chrono::milliseconds(800), std::chrono::milliseconds(2000)};

// A client to https://host:port that accepts any certificate (the verifier checks it against the
// signed challenge), with the discovery limits.
std::shared_ptr<ApiClient> discoveryProbeClient(const std::string& host, std::uint16_t port);
// GET /health through a discovery client; none for any failure or a reply that is not an object.
HealthProbe discoveryHealthProbe(std::uint16_t port);

// Probes every host of the own /24 network, 32 at a time.
class LanPrimaryScanner {
public:
    LanPrimaryScanner(std::function<std::optional<std::string>()> ownAddress, HealthProbe probe, int batchSize = 32)
        : ownAddress_(std::move(ownAddress)), probe_(std::move(probe)), batch_(batchSize) {}
    QCoro::Task<std::vector<PrimaryCandidate>> scan(std::string storeId);

private:
    std::function<std::optional<std::string>()> ownAddress_;
    HealthProbe probe_;
    int batch_;
};

class PrimaryLocator {
public:
    PrimaryLocator(std::shared_ptr<LanPrimaryScanner> scanner, CandidateVerifier verify)
        : scanner_(std::move(scanner)), verify_(std::move(verify)) {}
    // Verified candidates, highest roster version first (scan order among equals).
    QCoro::Task<std::optional<VerifiedPrimary>> locate(std::string storeId);
    QCoro::Task<std::optional<PrimaryCandidate>> scanOnly(std::string storeId);

private:
    std::shared_ptr<LanPrimaryScanner> scanner_;
    CandidateVerifier verify_;
};

// Proves a candidate by the handshake against the cached roster's key for its device id, checks
// that its signature covers the certificate it presented and that the roster it serves names that
// certificate, and only then stores the roster. Failures of the auth, roster read and roster save
// steps are filed through `reportEvent` when one is given.
CandidateVerifier makeCandidateVerifier(std::string ownDeviceId, ClientSource clients, DeviceKeypair& keypair,
                                        RosterStore& roster,
                                        std::function<void(const ClientEvent&)> reportEvent = {});

QCoro::Task<bool> bootstrapRosterFromPrimary(std::string ownDeviceId, ClientSource clients, DeviceKeypair& keypair,
                                             std::string primaryDeviceId, std::string primaryAddress, RosterStore& roster);

} // namespace glimmerpad::network

#pragma once

#include "core/network/api_client.h"
#include "core/network/emergency_buffer.h"
#include "core/network/primary_discovery.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::sync {

// Row states of the local write buffer. A NULL state is a pending row.
inline constexpr const char* kHeldReview = "held_review";
inline constexpr const char* kCardRefused = "card_refused";
inline constexpr const char* kCardReported = "card_reported";
inline constexpr const char* kResolved = "resolved";

// A body that records money the card terminal already moved: "card", "cardReversal" or
// "cardAdjust" set, or a "payments" list with a leg whose "card" is set.
bool carriesCardResult(const nlohmann::json& body);

// The client the health ping of one address goes through: GET /health, 2 s to connect, 5 s to
// receive. Tests point it at 127.0.0.1 or an in-process pipeline.
using PingClientSource = std::function<std::shared_ptr<network::ApiClient>(const std::string& address)>;
inline constexpr network::ClientLimits kPingLimits{std::chrono::milliseconds(2000), std::chrono::milliseconds(5000)};
// https://<address>:<port>, checked against the primary's pinned certificate fingerprint exactly
// like the API client.
PingClientSource pinnedPingClients(network::PinGetter pin, std::uint16_t port = 8080);

struct SyncBufferServiceDeps {
    db::AppDatabase* database = nullptr;
    // The device's current API client; read afresh at the start of every pass.
    std::function<std::shared_ptr<network::ApiClient>()> apiClient;
    PingClientSource pingClients;
    // Run when a reconnect pass has handled every row.
    std::function<QCoro::Task<>()> onReconnected;
    // A verified primary, or none; asked after three failed pings in a row.
    std::function<QCoro::Task<std::optional<network::VerifiedPrimary>>()> locatePrimary;
    std::function<QCoro::Task<>(network::VerifiedPrimary)> onPrimaryRelocated;
    std::function<void(const network::BufferedRowRejection&)> onRowRejected;
    // The mutation epoch a health reply named.
    std::function<void(const std::string&)> onEpochSeen;
    std::chrono::milliseconds tickInterval{30000};
};

// Replays the writes a secondary buffered while its primary was unreachable. Pings the primary
// every tick; once it answers, sends the buffered rows oldest first under the idempotency keys and
// mutation epochs they were made with, deletes what the primary accepts and sorts its refusals.
// After a full pass the device is a secondary again and the service stops. On a device that became
// the primary, the same pass replays its own leftovers into its own server ("self mode").
class SyncBufferService {
public:
    explicit SyncBufferService(SyncBufferServiceDeps deps);
    ~SyncBufferService();
    SyncBufferService(const SyncBufferService&) = delete;
    SyncBufferService& operator=(const SyncBufferService&) = delete;

    // (Re)starts the ping loop against this address; the first tick comes one interval later.
    void start(const std::string& primaryAddress);
    void stop();
    // One ping and, when the primary answers, one reconnect pass. Does nothing while a pass runs.
    QCoro::Task<> tick();
    // Waits for a pass in flight, then replays into this device's own server; never throws.
    QCoro::Task<> replayIntoSelf();
    QCoro::Task<bool> hasPending();
    // Deletes rows of sign-in, PIN reset and report launch writes, which must never be replayed.
    QCoro::Task<> purgeNeverBufferedRows();

    std::optional<std::string> primaryAddress() const;
    bool running() const;
    int failedPings() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

} // namespace glimmerpad::sync

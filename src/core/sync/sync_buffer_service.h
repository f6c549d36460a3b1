#pragma once

#include "core/database/table_layer.h"
#include "core/network/client/api_client.h"
#include "core/network/client/emergency_buffer.h"
#include "core/network/lan/primary_discovery.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// Local date and time without zone, with milliseconds: 2024-05-01T14:03:09.000.
std::string isoLocalText(db::DateTime at);

enum class RefusedCardWriteKind { sale, voidSale, refund, tipAdjust };
// "RefusedCardWriteKind.sale" and so on.
std::string toString(RefusedCardWriteKind kind);

// A card write the primary refused for good, read back from its "card_refused" row. The money
// already moved on the terminal, so these stay on the device until reported or resolved.
struct RefusedCardWrite {
    std::int64_t id = 0;
    std::optional<std::string> idempotencyKey;
    std::optional<std::string> storeId;
    std::string path;
    nlohmann::json body = nlohmann::json::object();
    db::DateTime createdAt;
    std::optional<int> status;
    std::optional<std::string> error;

    // The ticket number of a "/api/tickets/<n>/..." path.
    std::optional<std::int64_t> ticketId() const;
    // The entries of "payments" whose "card" is an object.
    std::vector<nlohmann::json> cardLegs() const;
    // The card results the write records: its adjust, reversal or own card object, else the
    // cards of its legs.
    std::vector<nlohmann::json> cards() const;
    std::vector<std::string> merchantOrderNos() const;
    RefusedCardWriteKind kind() const;
    std::optional<std::int64_t> amountCents() const;
};

// A write a self-mode replay held because the store's data context changed since it was made;
// a manager applies or discards it. Method and path are "?" for a row that cannot be read.
struct HeldOutageWrite {
    std::int64_t id = 0;
    std::string method;
    std::string path;
    std::optional<nlohmann::json> body;
    db::DateTime createdAt;
};

// What a card write refused with a 4xx should leave behind.
struct RefusedCardWriteRecord {
    nlohmann::json body;
    std::optional<std::string> errorCode;
    std::string idempotencyKey;
    std::string method;
    std::string path;
    int status = 0;
};

// The client the health ping of one address goes through: GET /health, 2 s to connect, 5 s to
// receive. Tests point it at 127.0.0.1 or an in-process pipeline.
using PingClientSource = std::function<std::shared_ptr<network::ApiClient>(const std::string& address)>;
inline constexpr network::ClientLimits kPingLimits{std::chrono::milliseconds(2000), std::chrono::milliseconds(5000)};
// https://<address>:<port>, checked against the primary's pinned certificate fingerprint exactly
// like the API client.
PingClientSource pinnedPingClients(network::PinGetter pin, std::uint16_t port);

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

    // Stores a card write the primary refused for good (a 4xx other than 401, 403, 408, 429, with a
    // card result in the body) unless its key is already buffered; true when a row was stored.
    QCoro::Task<bool> recordRefusedCardWrite(RefusedCardWriteRecord record);
    // The "card_refused" rows, oldest first; unreadable rows are left out.
    QCoro::Task<std::vector<RefusedCardWrite>> refusedCardWrites();
    // Staff confirmed the money is accounted for; managerId is the confirming manager, if any.
    QCoro::Task<> resolveRefusedCardWrite(std::int64_t id, std::optional<std::int64_t> managerId);
    // True when the row was still refused and is now reported.
    QCoro::Task<bool> markRefusedCardWriteReported(std::int64_t id, db::DateTime reportedAt,
                                                   std::vector<std::string> reportOutcomes);

    // The "held_review" rows, oldest first.
    QCoro::Task<std::vector<HeldOutageWrite>> heldForReview();
    // Sends the held write in the primary's present data context: none when it was applied, else
    // an error code ("not_found", "malformed_buffered_row", the primary's code or "http_<status>").
    QCoro::Task<std::optional<std::string>> applyHeld(std::int64_t id);
    QCoro::Task<> discardHeld(std::int64_t id);

    std::optional<std::string> primaryAddress() const;
    bool running() const;
    int failedPings() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

} // namespace glimmerpad::sync

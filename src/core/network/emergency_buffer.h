#pragma once

#include "core/device/device_role.h"
#include "core/network/action_token_interceptor.h"
#include "core/network/api_client.h"
#include "core/network/client_state.h"
#include "core/network/money_failure.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// Writes that must never be queued offline: sign-in, PIN reset, report web launch, e-gift, and
// adding a gift certificate to a ticket.
bool isNeverBufferedPath(const std::string& path);
// A refund, void or cash movement that the signed-in role could not replay on its own authority.
// A write that carries a card reversal never counts.
bool isUnreplayableCashWrite(const ApiRequest& request, const std::function<bool(const Permission&)>& roleCan);
// The stored form of a request: compact {"method","path","body","queryParameters"[,"headers"]}.
std::string bufferedOperation(const ApiRequest& request);
// Inserts the request into the local write buffer (not for reads or never-buffered paths).
QCoro::Task<> bufferWrite(db::AppDatabase& database, ApiRequest request);

struct EmergencyBufferWiring {
    CertificateTicketRegistry* registry = nullptr;
    PrimaryEpochCache* epochCache = nullptr;
    db::AppDatabase* database = nullptr;
    std::function<bool(const Permission&)> roleCan;   // the signed-in role, elevations not counted
    Resend resend;                                   // through the whole API client
    std::function<void()> emergencySwitch;           // empty unless built for a secondary with a primary address
    std::function<QCoro::Task<bool>()> pinRebootstrap;   // optional: after a TLS pin failure on a secondary
};

// The last interceptor: idempotency key and mutation epoch on writes, one retry after a stale
// epoch, and, when the primary cannot be reached, the write kept in the local buffer and the
// device switched into the emergency-buffer role. The caller always still gets the failure.
class EmergencyBufferInterceptor : public Interceptor {
public:
    explicit EmergencyBufferInterceptor(EmergencyBufferWiring wiring) : w_(std::move(wiring)) {}

    QCoro::Task<> onRequest(ApiRequest& request) override;
    QCoro::Task<> onResponse(const ApiRequest& request, ApiReply& reply) override;
    QCoro::Task<std::optional<ApiReply>> onError(ApiError& error) override;

private:
    EmergencyBufferWiring w_;
};

// Sends the buffered writes to the primary again, oldest first, each under its own idempotency key
// and original epoch, marked as a replay. A write the primary accepts is marked uploaded; one it
// refuses for good (4xx) is reported and left un-uploaded with state "rejected"; a transport
// failure stops the round, leaving the rest for the next one.
class SyncBufferReplayer {
public:
    struct Rejection {
        std::string method, path;
        int statusCode = 0;
        std::string idempotencyKey, errorCode, requestBody, replyBody;
    };
    struct Round {
        int replayed = 0;
        int rejected = 0;
        bool interrupted = false;   // a transport failure ended the round
    };

    SyncBufferReplayer(db::AppDatabase& database, std::function<std::shared_ptr<ApiClient>()> clientSource,
                       std::function<void(const Rejection&)> onRejected = {})
        : db_(database), client_(std::move(clientSource)), onRejected_(std::move(onRejected)) {}

    QCoro::Task<Round> replayOnce();

private:
    db::AppDatabase& db_;
    std::function<std::shared_ptr<ApiClient>()> client_;
    std::function<void(const Rejection&)> onRejected_;
};

// The switch a secondary makes when its primary cannot be reached: count it, file the event,
// store the emergency-buffer role (the client is then rebuilt for it) and start the buffer replay
// towards the stored primary address.
std::function<void()> makeEmergencySwitch(device::DeviceRoleNotifier& roles, std::string primaryAddress,
                                          std::function<void(const ClientEvent&)> reportEvent,
                                          std::function<void()> countSwitch,
                                          std::function<void(const std::string&)> startBufferService);

// The event of a buffered write the primary refused for good; `maskPath` hides sensitive segments.
ClientEvent emergencyBufferRowRejectedEvent(const SyncBufferReplayer::Rejection& rejection,
                                            const std::function<std::string(const std::string&)>& maskPath);

} // namespace glimmerpad::network

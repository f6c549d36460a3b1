#pragma once

#include "core/device/device_role.h"
#include "core/network/client/action_token_interceptor.h"
#include "core/network/client/api_client.h"
#include "core/network/client/client_state.h"
#include "core/network/client/money_failure.h"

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

// A buffered write the primary refused for good on replay (or a row that could not be read).
struct BufferedRowRejection {
    std::string method, path;
    int statusCode = 0;
    std::string idempotencyKey;
    std::string errorCode;      // empty when the refusal named none
    std::string requestBody;    // the body as JSON text; the raw stored text for an unreadable row
    std::string replyBody;
};

// The switch a secondary makes when its primary cannot be reached: count it, file the event,
// store the emergency-buffer role (the client is then rebuilt for it) and start the buffer replay
// towards the stored primary address.
std::function<void()> makeEmergencySwitch(device::DeviceRoleNotifier& roles, std::string primaryAddress,
                                          std::function<void(const ClientEvent&)> reportEvent,
                                          std::function<void()> countSwitch,
                                          std::function<void(const std::string&)> startBufferService);

// The event of a buffered write the primary refused for good; `maskPath` hides sensitive segments.
ClientEvent emergencyBufferRowRejectedEvent(const BufferedRowRejection& rejection,
                                            const std::function<std::string(const std::string&)>& maskPath);

} // namespace glimmerpad::network

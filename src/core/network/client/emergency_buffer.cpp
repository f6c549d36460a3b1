/*
 * Handles requests that fail because the primary cannot be reached: writes are stored as rows for
 * a later replay, and the device switches to its emergency buffer. onRequest gives each write an
 * idempotency key and the known epoch, onResponse feeds the ticket registry, and onError decides
 * between a retry, a queued row and the switch. Several rules keep a write out of the queue, by
 * its path, its flags, its ticket or the permission it needs. The last functions build the switch
 * action and the event for a row refused on replay.
 */
#include "core/network/client/emergency_buffer.h"

#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/tables/sync_buffer_table.h"
#include "core/device/device_role.h"

#include <QDebug>

#include <regex>

namespace glimmerpad::network {

namespace {
std::string pathWithoutQuery(const std::string& path) { return path.substr(0, path.find('?')); }
std::string upper(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
} // namespace

// Matches the path without its query and whatever the method.
bool isNeverBufferedPath(const std::string& path) {
    static const std::regex voucherLine(R"(^/api/tickets/\d+/vouchers$)");
    const std::string p = pathWithoutQuery(path);
    // Sign-in and the clock routes carry a PIN or stand for the moment they are sent.
    return p == "/api/staff/auth" || p == "/api/staff/owner-pin-reset" || p == "/api/staff/clock-toggle" ||
           p == "/api/staff/clock-in" || p == "/api/staff/clock-out" || p == "/api/reports/web-launch" ||
           p.starts_with("/api/egift/") || std::regex_match(p, voucherLine);
}

// True means the write must not be queued: it matches a rule and the role lacks that permission,
// or no roleCan is given. POST /api/tickets/12/refunds is queued only if roleCan accepts
// refundOrder.
bool isUnreplayableCashWrite(const ApiRequest& request, const std::function<bool(const Permission&)>& roleCan) {
    // A body with a non-null cardReversal is exempt from the rules and stays replayable.
    if (request.body && request.body->is_object() && request.body->contains("cardReversal") &&
        !(*request.body)["cardReversal"].is_null())
        return false;
    struct Rule {
        const char* method;
        std::regex pattern;
        Permission permission;
    };
    static const std::vector<Rule> rules{
        {"POST", std::regex(R"(^/api/tickets/\d+/refunds$)"), Permission::refundOrder},
        {"PATCH", std::regex(R"(^/api/tickets/\d+/void$)"), Permission::voidTicket},
        {"POST", std::regex(R"(^/api/sessions/\d+/cash-movements$)"), Permission::manageCashMovement},
        {"DELETE", std::regex(R"(^/api/sessions/\d+/cash-movements/\d+$)"), Permission::manageCashMovement},
    };
    const std::string method = upper(request.method);
    const std::string path = pathWithoutQuery(request.path);
    for (const auto& rule : rules)
        if (method == rule.method && std::regex_match(path, rule.pattern))
            return !(roleCan && roleCan(rule.permission));
    return false;
}

// The JSON text a replay is built from. Key and epoch are not in it, since bufferRow puts them in
// fields of their own.
std::string bufferedOperation(const ApiRequest& request) {
    nlohmann::ordered_json op;
    op["method"] = request.method;
    op["path"] = request.path;
    op["body"] = request.body ? *request.body : nlohmann::ordered_json(nullptr);
    op["queryParameters"] = request.queryParameters.is_object() ? request.queryParameters
                                                                : nlohmann::ordered_json::object();
    if (auto hold = request.headers.get("X-Card-Reversal-Hold"))
        op["headers"] = nlohmann::ordered_json{{"X-Card-Reversal-Hold", *hold}};
    return op.dump();
}

namespace {
// Built outside the coroutines: GCC 12 mishandles temporaries of conditional expressions in them.
db::SyncBufferCompanion bufferRow(const ApiRequest& request) {
    auto row = db::SyncBufferCompanion::insert(bufferedOperation(request), db::DateTime::now());
    const std::string key = request.headers.value("Idempotency-Key");
    // The row keeps the key of the failed attempt. After a receive time-out nobody knows whether
    // the primary did the write, and only the same key can show that both are one.
    row.idempotencyKey = key.empty() ? newIdempotencyKey() : key;
    if (auto epoch = request.headers.get("X-Mutation-Epoch"))
        row.originalEpoch = *epoch;
    return row;
}

// The row is built now and captured by value, so the function does not need the request when the
// database runs it.
std::function<void(db::AppDatabase&)> insertBufferRow(const ApiRequest& request) {
    return [row = bufferRow(request)](db::AppDatabase& d) { d.syncBuffer().insert(row); };
}

// Wider than isMutatingMethod: any method but GET and HEAD passes, in either letter case.
bool isBufferable(const ApiRequest& request) {
    const std::string method = upper(request.method);
    return method != "GET" && method != "HEAD" && !isNeverBufferedPath(request.path);
}

} // namespace

// A request that may not be buffered is dropped without an error; the caller still has the
// original failure.
QCoro::Task<> bufferWrite(db::AppDatabase& database, ApiRequest request) {
    if (!isBufferable(request))
        co_return;
    co_await database.run(insertBufferRow(request));
}

QCoro::Task<> EmergencyBufferInterceptor::onRequest(ApiRequest& request) {
    if (!isMutatingMethod(request.method))
        co_return;
    // Headers already present stay, so a retry goes out under its first key.
    if (!request.headers.has("Idempotency-Key"))
        request.headers.set("Idempotency-Key", newIdempotencyKey());
    if (w_.epochCache && !request.headers.has("X-Mutation-Epoch"))
        if (auto epoch = w_.epochCache->epoch())
            request.headers.set("X-Mutation-Epoch", *epoch);
}

QCoro::Task<> EmergencyBufferInterceptor::onResponse(const ApiRequest& request, ApiReply& reply) {
    if (w_.registry)
        w_.registry->observe(request, reply.body);
    co_return;
}

QCoro::Task<std::optional<ApiReply>> EmergencyBufferInterceptor::onError(ApiError& error) {
    ApiRequest& request = error.request;
    // A replayed request already comes from a row; buffering it here would add a second one.
    if (request.flag("isReplay"))
        co_return std::nullopt;

    // The epochRetried flag limits this to one retry; a second 409 goes on as an ordinary error.
    const bool staleEpoch = !request.flag("epochRetried") && request.headers.has("X-Mutation-Epoch") && error.reply &&
                            error.reply->status == 409 && error.errorCode() == "mutation_context_changed";
    if (staleEpoch) {
        if (w_.epochCache)
            w_.epochCache->clear();
        // The cache is cleared and the header removed, as onRequest would otherwise keep or attach
        // the stale epoch. The copy keeps its idempotency key.
        ApiRequest retry = request;
        retry.headers.remove("X-Mutation-Epoch");
        retry.setFlag("epochRetried");
        co_return co_await resendInPlaceOf(w_.resend, std::move(retry), error);
    }

    // noEmergencyBuffer stops both the queue and the switch, whereas skipQueue stops only the
    // queue.
    const bool noBuffer = request.flag("noEmergencyBuffer");
    bool skipQueue = request.flag("neverBuffer") || isUnreplayableCashWrite(request, w_.roleCan);
    // With ticket 42 in the registry, any path at or below /api/tickets/42 skips the queue.
    if (!skipQueue && w_.registry)
        if (auto ticket = CertificateTicketRegistry::ticketIdOfPath(request.path); ticket && w_.registry->holds(*ticket))
            skipQueue = true;
    const bool handshake = error.kind == ApiErrorKind::badCertificate;

    // If the bootstrap succeeds, the primary is there after all, so there is no switch. This
    // attempt has still failed, so the write is queued and the error passes on. If it returns
    // false or throws, the handshake failure counts as unreachable.
    if (handshake && w_.pinRebootstrap) {
        bool rebootstrapped = false;
        try {
            rebootstrapped = co_await w_.pinRebootstrap();
        } catch (const std::exception& e) {
            qWarning().noquote() << "[apiClient] onTlsPinFailure bootstrap error:" << e.what();
        }
        if (rebootstrapped) {
            if (!noBuffer && !skipQueue && w_.database)
                co_await bufferWrite(*w_.database, request);
            co_return std::nullopt;
        }
    }
    // A send time-out, a cancel or an HTTP error status is not taken as unreachable.
    const bool unreachable = handshake || error.kind == ApiErrorKind::connectionError ||
                             error.kind == ApiErrorKind::connectionTimeout || error.kind == ApiErrorKind::receiveTimeout;
    // The row is stored before the switch, so the write is in the buffer by the time the buffer
    // service is started.
    if (unreachable && !noBuffer) {
        if (!skipQueue && w_.database)
            co_await bufferWrite(*w_.database, request);
        if (w_.emergencySwitch)
            w_.emergencySwitch();
    }
    co_return std::nullopt;
}

std::function<void()> makeEmergencySwitch(device::DeviceRoleNotifier& roles, std::string primaryAddress,
                                          std::function<void(const ClientEvent&)> reportEvent,
                                          std::function<void()> countSwitch,
                                          std::function<void(const std::string&)> startBufferService) {
    // roles is captured by reference and must outlive the returned function; everything else is
    // moved into it. Empty callbacks are skipped.
    return [&roles, primaryAddress = std::move(primaryAddress), reportEvent = std::move(reportEvent),
            countSwitch = std::move(countSwitch), startBufferService = std::move(startBufferService)] {
        if (countSwitch)
            countSwitch();
        if (reportEvent) {
            ClientEvent event;
            event.type = "emergency_switch";
            event.severity = "error";
            event.message = "Primary unreachable; entering emergency buffer";
            reportEvent(event);
        }
        // The role changes before the service starts.
        roles.enterEmergencyBuffer();
        if (startBufferService)
            startBufferService(primaryAddress);
    };
}

ClientEvent emergencyBufferRowRejectedEvent(const BufferedRowRejection& r,
                                            const std::function<std::string(const std::string&)>& maskPath) {
    // The masked path goes into both message and context, so the raw one appears in neither.
    const std::string path = maskPath ? maskPath(r.path) : r.path;
    ClientEvent event;
    event.type = "emergency_buffer_row_rejected";
    event.severity = "error";
    // Status 422 with code bad_total reads "(422 bad_total)"; without a code it is just "(422)",
    // and the context holds null.
    event.message = "buffered " + r.method + " " + path + " permanently rejected (" + std::to_string(r.statusCode) +
                    (r.errorCode.empty() ? std::string() : " " + r.errorCode) + ") on replay; skipped, left un-uploaded";
    event.context["method"] = r.method;
    event.context["path"] = path;
    event.context["statusCode"] = r.statusCode;
    event.context["idempotencyKey"] = r.idempotencyKey;
    event.context["errorCode"] = r.errorCode.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.errorCode);
    return event;
}

} // namespace glimmerpad::network

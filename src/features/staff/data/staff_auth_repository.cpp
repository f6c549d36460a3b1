/*
 * Sends the staff session's requests for PIN checks, token renewal, clocking and settings, and
 * decodes the replies. Each call gets its client from the source given at construction, so a
 * missing client shows up as a connection error like other network trouble. The PIN check turns
 * two kinds of refusal into an empty result; otherwise request errors pass through to the caller.
 */
#include "features/staff/data/staff_auth_repository.h"

#include "core/network/client/api_client.h"
#include "features/staff/data/time_clock_repository.h"

namespace glimmerpad::staff {

using nlohmann::ordered_json;

namespace {

// Built outside the coroutines: GCC 12 mishandles braced JSON initialisers in a coroutine frame.
network::ApiRequest staffAuthRequest(const QString& pin, std::optional<Permission> requiredPermission,
                                     const PermissionSet& alsoRequired, std::optional<std::int64_t> reauthStaffId) {
    ordered_json body = ordered_json::object();
    body["pin"] = pin.toStdString();
    // Only the asked permissions go in the list; without any the request is a sign-in, which ends
    // the member's other sessions.
    ordered_json others = ordered_json::array();
    // An empty optional differs from every permission, so without a required one the whole set is
    // listed.
    for (Permission p : alsoRequired)
        if (p != requiredPermission)
            others.push_back(permissionWire(p));
    if (requiredPermission)
        body["requiredPermission"] = permissionWire(*requiredPermission);
    // The list goes out only when it says more than the single member does, and it then repeats
    // the required permission first. Required A with also {A, B} sends A alone and the list [A,
    // B]; required A with also {A} sends no list.
    if (!others.empty()) {
        ordered_json list = ordered_json::array();
        if (requiredPermission)
            list.push_back(permissionWire(*requiredPermission));
        for (const auto& name : others)
            list.push_back(name);
        body["requiredPermissions"] = list;
    }
    if (reauthStaffId)
        body["reauthStaffId"] = *reauthStaffId;
    return network::ApiClient::make("POST", "/api/staff/auth", std::move(body));
}

ordered_json staffClockBody(std::int64_t staffId) {
    return ordered_json{{"staffId", staffId}};
}

} // namespace

StaffAuthResult StaffAuthResult::fromJson(models::JsonView object) {
    StaffAuthResult r;
    r.staff = StaffDto::fromJson(object);
    r.actionToken = models::json::text(object, "actionToken");
    const QString expires = models::json::text(object, "actionTokenExpiresAt");
    // An expiry that does not parse fails the whole reply, so no result carries a token without a
    // usable end time.
    const auto at = models::parseIsoDateTime(expires.toStdString());
    if (!at)
        models::json::fail("actionTokenExpiresAt", "is not a date-time");
    r.actionTokenExpiresAt = *at;
    // A member that is missing or no list leaves the permissions absent, which callers can tell
    // apart from an empty set.
    if (const auto list = models::json::member(object, "actionTokenPermissions"); list && list->isList())
        r.tokenPermissions = permissionsFromJson(list->toText());
    return r;
}

// Asks the source anew on each call instead of keeping a client, so a replaced client is picked up
// by the next request.
std::shared_ptr<network::ApiClient> StaffAuthRepository::client() const {
    std::shared_ptr<network::ApiClient> c = client_ ? client_() : nullptr;
    if (!c)
        throw network::ApiError(network::ApiErrorKind::connectionError, {}, std::nullopt, "no API client");
    return c;
}

QCoro::Task<std::optional<StaffAuthResult>> StaffAuthRepository::findByPin(QString pin,
                                                                           std::optional<Permission> requiredPermission,
                                                                           PermissionSet alsoRequired,
                                                                           std::optional<std::int64_t> reauthStaffId) {
    network::ApiRequest request = staffAuthRequest(pin, requiredPermission, alsoRequired, reauthStaffId);
    // A refused PIN is an answer here, not a reason to ask for another PIN.
    request.setFlag("authRecoveryDisabled");
    // Asking a PIN is no protected write: an elevation held for the screen's requests stays held.
    request.setFlag("skipElevationToken");
    // This local pointer lives in the coroutine frame and keeps the client alive until the reply
    // has arrived. The other calls hold it the same way.
    const std::shared_ptr<network::ApiClient> c = client();
    std::optional<network::ApiReply> reply;
    try {
        reply = co_await c->send(std::move(request));
    } catch (const network::ApiError& e) {
        // Without a reply nobody has judged the PIN, so the error must not be reported as "no such
        // member".
        if (!e.reply)
            throw;
        const int status = e.reply->status;
        const std::string code = e.errorCode();
        // "lan_auth_required" is a 401 that says nothing about the PIN, so it is rethrown with the
        // remaining errors. A 403 counts as a refused PIN only with the code
        // "missing_permissions".
        if (status == 401 && code != "lan_auth_required")
            co_return std::nullopt;
        if (status == 403 && code == "missing_permissions")
            co_return std::nullopt;
        throw;
    }
    co_return models::json::decodeObject<StaffAuthResult>(reply->body, "staff");
}

// Unlike findByPin, a refusal is thrown here, so the caller learns of a failed renewal from the
// exception and not from an empty result.
QCoro::Task<StaffAuthResult> StaffAuthRepository::renewSession(QString token) {
    network::ApiRequest request = network::ApiClient::make("POST", "/api/staff/session/renew", std::nullopt);
    request.body = ordered_json::object();
    request.headers.set("X-Action-Token", token.toStdString());
    request.setFlag("authRecoveryDisabled");
    const std::shared_ptr<network::ApiClient> c = client();
    const network::ApiReply reply = co_await c->send(std::move(request));
    co_return models::json::decodeObject<StaffAuthResult>(reply.body, "staff");
}

QCoro::Task<> StaffAuthRepository::clockIn(std::int64_t staffId) {
    const std::shared_ptr<network::ApiClient> c = client();
    co_await c->post("/api/staff/clock-in", staffClockBody(staffId));
}

QCoro::Task<> StaffAuthRepository::clockOut(std::int64_t staffId, QString actionToken) {
    const std::shared_ptr<network::ApiClient> c = client();
    network::ApiRequest request = network::ApiClient::make("POST", "/api/staff/clock-out", staffClockBody(staffId));
    // With an empty token the header is left out altogether, not sent blank.
    if (!actionToken.isEmpty())
        request.headers.set("X-Action-Token", actionToken.toStdString());
    request.setFlag("authRecoveryDisabled");
    co_await c->send(std::move(request));
}

QCoro::Task<StaffAuthSettings> StaffAuthRepository::readSettings() {
    const std::shared_ptr<network::ApiClient> c = client();
    const network::ApiReply reply = co_await c->get("/api/store-settings");
    const auto document = models::JsonDocument::tryParse(reply.body);
    StaffAuthSettings s;
    // A body that is no JSON object yields the defaults: no idle lock and no shift mode. A failed
    // request has already thrown by then.
    if (!document || !document->root().isObject())
        co_return s;
    const models::JsonView object = document->root();
    // A missing or wrongly typed member keeps its default. Fractions are cut off and negatives
    // become 0, so 7.9 gives 7 and -3 gives 0, which turns the idle lock off.
    if (const auto minutes = models::json::member(object, "authIdleTimeoutMinutes"); minutes && minutes->isNumber())
        s.idleTimeoutMinutes = std::max(0, static_cast<int>(minutes->asDouble()));
    if (const auto shift = models::json::member(object, "authShiftMode"); shift && shift->isBoolean())
        s.shiftMode = shift->asBool();
    co_return s;
}

} // namespace glimmerpad::staff

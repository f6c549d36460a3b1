/*
 * Sends the cash session requests to the primary and turns the replies into records. Each call
 * builds a request, with path and body from the helpers below, and passes it to send(), which lets
 * `scope` mark it before the client takes it. Replies that matter are then decoded from the body
 * text, single objects after a shape check and lists through decodeList(). The class caches no
 * session state, so a caller that writes under a grant must set `scope` before it makes the call.
 */
#include "features/session/data/session_repository.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"

namespace glimmerpad::session {

using nlohmann::ordered_json;

namespace {

// Parses the body and insists on an object at the root, so that text that is not JSON, a null and
// an array all end in the same JsonDecodeError. `what` names the reply in that error.
models::JsonDocument sessionObjectOf(const std::string& body, const char* what) {
    auto object = models::JsonDocument::tryParse(body);
    if (!object || !object->root().isObject())
        throw models::JsonDecodeError(what, "must be an object");
    // The whole document is handed back, not its root view, so the caller holds the data for as
    // long as it reads from it.
    return std::move(*object);
}

// Joins id and tail without adding a slash, so the tail must bring its own: 7 and "/close" give
// "/api/sessions/7/close".
std::string sessionPath(std::int64_t id, const char* tail) {
    return "/api/sessions/" + std::to_string(id) + tail;
}

// Bodies are made outside the coroutines: GCC 12 refuses braced lists in a coroutine frame.
ordered_json sessionOpenBody(std::optional<std::int64_t> staffId, std::optional<Money> startingFloat) {
    // Starts as an explicit object: with neither value given the body is {}, while a default-made
    // ordered_json would be null.
    ordered_json body = ordered_json::object();
    if (staffId)
        body["staffId"] = *staffId;
    if (startingFloat)
        body["startingFloat"] = startingFloat->dollars();
    return body;
}

ordered_json sessionCloseBody(std::optional<std::int64_t> staffId, std::optional<Money> counted,
                              const std::optional<QString>& notes) {
    ordered_json body = ordered_json::object();
    if (staffId)
        body["staffId"] = *staffId;
    // No count is left out of the body rather than sent as 0, which keeps "not counted" apart from
    // a drawer counted as empty.
    if (counted)
        body["countedCash"] = counted->dollars();
    // Goes by presence, not by content: an empty string is still sent, and nullopt is what omits
    // the notes.
    if (notes)
        body["notes"] = notes->toStdString();
    return body;
}

ordered_json sessionMovementBody(const QString& type, Money amount, const std::optional<QString>& reason,
                                 std::optional<std::int64_t> staffId) {
    ordered_json body = ordered_json::object();
    body["type"] = type.toStdString();
    // The amount goes out in dollars although Money holds cents, and the direction travels in
    // "type".
    body["amount"] = amount.dollars();
    if (reason)
        body["reason"] = reason->toStdString();
    if (staffId)
        body["staffId"] = *staffId;
    return body;
}

ordered_json sessionFloatBody(Money amount) {
    ordered_json body = ordered_json::object();
    body["startingFloat"] = amount.dollars();
    return body;
}

} // namespace

QCoro::Task<std::string> SessionRepository::send(network::ApiRequest request) {
    // Has to run before the request is moved into the client below. A scope set on the repository
    // later does not reach a request already sent.
    if (scope)
        scope(request);
    const auto reply = co_await client_->send(std::move(request));
    co_return reply.body;
}

QCoro::Task<std::optional<SessionDto>> SessionRepository::fetchCurrent() {
    const std::string body = co_await send(network::ApiClient::make("GET", "/api/sessions/current", std::nullopt));
    const auto json = models::JsonDocument::tryParse(body);
    // A JSON null is a valid answer meaning that no session is open. It is tested before the
    // object check, which would otherwise reject it. A body that does not parse leaves `json`
    // empty, skips this branch and raises the error below.
    if (json && json->root().isNull())
        co_return std::nullopt;
    if (!json || !json->root().isObject())
        throw models::JsonDecodeError("session", "must be an object or null");
    co_return SessionDto::fromJson(json->root());
}

QCoro::Task<std::vector<SessionDto>> SessionRepository::fetchHistory() {
    network::ApiRequest request = network::ApiClient::make("GET", "/api/sessions", std::nullopt);
    // Asks for at most 60 sessions; no further page is requested.
    request.queryParameters["limit"] = 60;
    const auto reply = co_await send(std::move(request));
    co_return models::json::decodeList<SessionDto>(reply, "sessions");
}

QCoro::Task<SessionSummaryDto> SessionRepository::fetchSummary(std::int64_t sessionId) {
    const std::string body = co_await send(network::ApiClient::make("GET", sessionPath(sessionId, "/summary"), std::nullopt));
    // The temporary document lives to the end of this full expression, so fromJson reads its root
    // while the document still exists. The other one-line decodes rely on the same rule.
    co_return SessionSummaryDto::fromJson(sessionObjectOf(body, "summary").root());
}

QCoro::Task<std::optional<Money>> SessionRepository::fetchPreviousFloat() {
    const std::string body =
        co_await send(network::ApiClient::make("GET", "/api/sessions/previous-float", std::nullopt));
    // The float offered for the next session is the amount counted at the last close, hence
    // "countedCash". The reply must still be an object when there is no such amount.
    co_return models::json::optMoney(sessionObjectOf(body, "previous float").root(), "countedCash");
}

// Either argument may be none and is then left out of the body. The session returned is the one in
// the reply, not one put together from the arguments.
QCoro::Task<SessionDto> SessionRepository::open(std::optional<std::int64_t> staffId, std::optional<Money> startingFloat) {
    const std::string body =
        co_await send(network::ApiClient::make("POST", "/api/sessions/open", sessionOpenBody(staffId, startingFloat)));
    co_return SessionDto::fromJson(sessionObjectOf(body, "session").root());
}

QCoro::Task<SessionDto> SessionRepository::setStartingFloat(std::int64_t sessionId, Money amount) {
    const std::string body = co_await send(
        network::ApiClient::make("PATCH", sessionPath(sessionId, "/starting-float"), sessionFloatBody(amount)));
    co_return SessionDto::fromJson(sessionObjectOf(body, "session").root());
}

QCoro::Task<SessionDto> SessionRepository::close(std::int64_t sessionId, std::optional<Money> countedCash,
                                                 std::optional<QString> notes, std::optional<std::int64_t> staffId,
                                                 std::string idempotencyKey) {
    network::ApiRequest request =
        network::ApiClient::make("POST", sessionPath(sessionId, "/close"), sessionCloseBody(staffId, countedCash, notes));
    // The key comes from the caller and is not made here, so a repeated call can carry the same
    // one and be recognised as the same close.
    request.headers.set("Idempotency-Key", idempotencyKey);
    const std::string body = co_await send(std::move(request));
    co_return SessionDto::fromJson(sessionObjectOf(body, "session").root());
}

QCoro::Task<SessionZReportDto> SessionRepository::fetchZReport(std::int64_t sessionId) {
    const std::string body =
        co_await send(network::ApiClient::make("GET", sessionPath(sessionId, "/z-report"), std::nullopt));
    co_return SessionZReportDto::fromJson(sessionObjectOf(body, "z-report").root());
}

QCoro::Task<std::vector<CashMovementDto>> SessionRepository::fetchCashMovements(std::int64_t sessionId) {
    const std::string body =
        co_await send(network::ApiClient::make("GET", sessionPath(sessionId, "/cash-movements"), std::nullopt));
    co_return models::json::decodeList<CashMovementDto>(body, "cash movements");
}

// The parameters are taken by value, so the coroutine owns them across its suspension and the
// caller's originals may go away meanwhile.
QCoro::Task<> SessionRepository::addCashMovement(std::int64_t sessionId, std::optional<std::string> actionToken,
                                                 std::string idempotencyKey, std::optional<QString> reason,
                                                 std::optional<std::int64_t> staffId, Money amount, QString type) {
    network::ApiRequest request = network::ApiClient::make("POST", sessionPath(sessionId, "/cash-movements"),
                                                           sessionMovementBody(type, amount, reason, staffId));
    request.headers.set("Idempotency-Key", idempotencyKey);
    // The header and the flag are set together or not at all. Without a token here, a grant can
    // still reach the request through `scope` in send().
    if (actionToken) {
        request.headers.set("X-Action-Token", *actionToken);
        request.setFlag("explicitActionToken");
    }
    co_await send(std::move(request));
}

QCoro::Task<> SessionRepository::deleteCashMovement(std::int64_t sessionId, std::int64_t movementId) {
    // The tail already ends in a slash, so session 7 and movement 12 give
    // "/api/sessions/7/cash-movements/12". The reply body is ignored, and a failure arrives as an
    // exception.
    co_await send(network::ApiClient::make(
        "DELETE", sessionPath(sessionId, "/cash-movements/") + std::to_string(movementId), std::nullopt));
}

QCoro::Task<CloseoutSettings> SessionRepository::fetchCloseoutSettings() {
    const std::string body = co_await send(network::ApiClient::make("GET", "/api/store-settings", std::nullopt));
    // Kept in a named variable because several statements below read through its root view.
    const models::JsonDocument settings = sessionObjectOf(body, "store settings");
    const models::JsonView o = settings.root();
    CloseoutSettings s;
    s.cashReconciliation = models::json::flag(o, "sessionCashReconciliation");
    // A missing threshold becomes zero, which varianceOverThreshold() treats as no threshold.
    s.varianceThreshold = models::json::optMoney(o, "sessionVarianceThreshold").value_or(Money());
    s.blindClose = models::json::flag(o, "sessionBlindClose");
    co_return s;
}

} // namespace glimmerpad::session

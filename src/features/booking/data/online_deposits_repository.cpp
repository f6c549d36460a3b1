/*
 * Asks the primary to settle deposit refunds left open and turns each reply into a result or a
 * DepositBillRefundException. Both repository calls go through depositResolvePost, which sets the
 * time limits, sends the request and converts an ApiError by its status and error code. A
 * successful reply still has to say "done" or "cleared" in "resolved"; anything else, unparsable
 * bodies included, becomes proofUnresolved. The table of kinds serves both the conversion of 409
 * codes and the naming of kinds.
 */
#include "features/booking/data/online_deposits_repository.h"

#include "core/network/client/api_client.h"

#include <QUrl>

#include <chrono>
#include <cmath>

namespace glimmerpad::booking {

using models::Json;

namespace {

// Applied separately to connecting, sending and receiving.
constexpr std::chrono::seconds kDepositResolveLimit{65};

struct DepositKindName {
    DepositBillRefundError kind;
    const char* name;
    const char* conflictCode; // the 409 "error" code naming it, when one does
};

// Searched by kind for the name and by conflictCode for a 409. Rows with a null code are never the
// answer to a conflict code; their kinds come from other statuses or from the fallback. A new kind
// needs a row here, or its name is given as "refused".
constexpr DepositKindName kDepositKinds[] = {
    {DepositBillRefundError::offline, "offline", nullptr},
    {DepositBillRefundError::noAccess, "noAccess", nullptr},
    {DepositBillRefundError::oldPrimary, "oldPrimary", nullptr},
    {DepositBillRefundError::depositNotFound, "depositNotFound", nullptr},
    {DepositBillRefundError::proofNotFound, "proofNotFound", nullptr},
    {DepositBillRefundError::intentNotFound, "intentNotFound", nullptr},
    {DepositBillRefundError::proofUnresolved, "proofUnresolved", "proof_unresolved"},
    {DepositBillRefundError::proofTooRecent, "proofTooRecent", "proof_too_recent"},
    {DepositBillRefundError::wrongState, "wrongState", "wrong_state"},
    {DepositBillRefundError::inProgress, "inProgress", "in_progress"},
    {DepositBillRefundError::notOnboarded, "notOnboarded", "not_onboarded"},
    {DepositBillRefundError::cardReversalInProgress, "cardReversalInProgress", "card_reversal_in_progress"},
    {DepositBillRefundError::reversalPending, "reversalPending", "deposit_reversal_pending"},
    {DepositBillRefundError::refundUnavailable, "refundUnavailable", "deposit_refund_unavailable"},
    {DepositBillRefundError::refused, "refused", nullptr},
};

// Also takes a body that failed to parse: it is not an object, so the code stays empty and the
// status alone decides.
DepositBillRefundError depositKindOfReply(int status, const Json& body) {
    const std::string code =
        body.is_object() && body.contains("error") && body["error"].is_string() ? body["error"].get<std::string>() : "";
    if (status == 401 || status == 403)
        return DepositBillRefundError::noAccess;
    if (status == 404) {
        // The missing code is what sets this case apart: a 404 with a code this client does not
        // know is refused instead of oldPrimary.
        if (code.empty())
            return DepositBillRefundError::oldPrimary;
        if (code == "deposit_not_found")
            return DepositBillRefundError::depositNotFound;
        if (code == "proof_not_found")
            return DepositBillRefundError::proofNotFound;
        if (code == "intent_not_found")
            return DepositBillRefundError::intentNotFound;
        return DepositBillRefundError::refused;
    }
    if (status == 409) {
        for (const auto& k : kDepositKinds) {
            if (k.conflictCode && code == k.conflictCode)
                return k.kind;
        }
        return DepositBillRefundError::refused;
    }
    // This has to come before the general rule for 5xx, which would report offline. It reads
    // "code", whereas the checks above read "error".
    if (status == 502 && body.is_object() && body.value("code", Json()) == "unauthorized")
        return DepositBillRefundError::refused;
    // What is left below 500, such as 400 or 422, is a refusal; 500 or 503 counts as offline.
    if (status < 500)
        return DepositBillRefundError::refused;
    return DepositBillRefundError::offline;
}

void depositRequestLimits(network::ApiRequest& request) {
    request.setFlag("noEmergencyBuffer");
    request.connectTimeout = kDepositResolveLimit;
    request.sendTimeout = kDepositResolveLimit;
    request.receiveTimeout = kDepositResolveLimit;
}

// Gives an empty string for any other shape of body. That matches neither "done" nor "cleared", so
// the callers need no separate check for a malformed reply.
QString depositResolvedOf(const Json& body) {
    return body.is_object() && body.contains("resolved") && body["resolved"].is_string()
               ? QString::fromStdString(body["resolved"].get<std::string>())
               : QString();
}

// The cloud could not say whether the refund went through; the deposit's status, when it is given.
DepositBillRefundException depositUnresolved(const Json& body) {
    DepositBillRefundException failure(DepositBillRefundError::proofUnresolved);
    if (body.is_object() && body.contains("status") && body["status"].is_string())
        failure.depositStatus = QString::fromStdString(body["status"].get<std::string>());
    return failure;
}

} // namespace

// The returned pointer refers to a string literal, so it stays valid and must not be freed.
const char* depositBillRefundErrorName(DepositBillRefundError kind) {
    for (const auto& k : kDepositKinds) {
        if (k.kind == kind)
            return k.name;
    }
    return "refused";
}

// The base class is built before the member, so the message has to come from the parameter, which
// hides the member of the same name here.
DepositBillRefundException::DepositBillRefundException(DepositBillRefundError kind)
    : std::runtime_error(std::string("deposit refund failure: ") + depositBillRefundErrorName(kind)), kind(kind) {}

DepositBillRefundException depositBillRefundFailure(const network::ApiError& error) {
    if (!error.reply)
        return DepositBillRefundException(DepositBillRefundError::offline);
    // With exceptions switched off, a body that is not JSON gives a discarded value instead of a
    // throw; the status still decides the kind and the details stay unset.
    const Json body = Json::parse(error.reply->body, nullptr, false);
    DepositBillRefundException failure(depositKindOfReply(error.reply->status, body));
    if (!body.is_object())
        return failure;
    try {
        // The details are read in sequence, and the first JsonDecodeError ends the reading. Those
        // already set are kept, those after it stay empty. "status" is consulted only when
        // "depositStatus" gives nothing.
        failure.depositStatus = models::json::optText(body, "depositStatus");
        if (!failure.depositStatus)
            failure.depositStatus = models::json::optText(body, "status");
        if (const auto seconds = models::json::optWhole(body, "retryAfterSeconds"))
            failure.retryAfterSeconds = static_cast<int>(*seconds);
        failure.amountCents = models::json::optInteger(body, "amountCents");
        failure.hold = models::json::optObject<models::CardReversalHoldDto>(body, "hold");
    } catch (const models::JsonDecodeError&) {
        // The kind stands; details the primary wrote in another shape are left out.
    }
    return failure;
}

namespace {

// Posts one resolve request and answers its reply's body; refusals become deposit refund failures.
QCoro::Task<Json> depositResolvePost(std::shared_ptr<network::ApiClient> client, std::string path) {
    // The client pointer and the path are parameters by value, so they live in the coroutine's
    // frame and the request needs neither the repository nor the caller's strings while it is
    // suspended.
    auto request = network::ApiClient::make("POST", std::move(path), Json::object());
    depositRequestLimits(request);
    network::ApiReply reply;
    try {
        reply = co_await client->send(std::move(request));
    } catch (const network::ApiError& e) {
        throw depositBillRefundFailure(e);
    }
    // An unparsable body is returned as a discarded value rather than thrown, and the callers then
    // report it as proofUnresolved.
    co_return Json::parse(reply.body, nullptr, false);
}

} // namespace

QCoro::Task<BookingDepositResolution> OnlineDepositsRepository::resolveByBooking(QString bookingId) {
    // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb" instead of adding a
    // level to the route.
    const std::string encoded = QUrl::toPercentEncoding(bookingId).toStdString();
    const Json body = co_await depositResolvePost(client_, "/api/online-deposits/by-booking/" + encoded + "/resolve");
    const QString resolved = depositResolvedOf(body);
    if (resolved != QLatin1String("done") && resolved != QLatin1String("cleared"))
        throw depositUnresolved(body);
    // A recognised "resolved" text proves that the body is an object, so its members can be read
    // from here on.
    BookingDepositResolution out;
    out.done = resolved == QLatin1String("done");
    out.cloudMayStillRefund = models::json::flag(body, "cloudMayStillRefund");
    if (const Json* status = models::json::member(body, "status"); status && status->is_string())
        out.status = QString::fromStdString(status->get<std::string>());
    co_return out;
}

QCoro::Task<std::optional<DepositRefundProof>> OnlineDepositsRepository::resolveTicketRefund(std::int64_t ticketId) {
    const Json body = co_await depositResolvePost(client_, "/api/online-deposits/ticket-refund/" +
                                                               std::to_string(ticketId) + "/resolve");
    const QString resolved = depositResolvedOf(body);
    if (resolved == QLatin1String("cleared"))
        co_return std::nullopt;
    // "done" counts only together with a proof object; without one the call ends as unresolved
    // below. The comparison comes first because it also ensures that body is an object before it
    // is indexed.
    if (resolved == QLatin1String("done") && body.contains("proof") && body["proof"].is_object())
        co_return DepositRefundProof{body["proof"]};
    throw depositUnresolved(body);
}

} // namespace glimmerpad::booking

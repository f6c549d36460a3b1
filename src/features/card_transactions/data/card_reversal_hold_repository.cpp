/*
 * Builds and sends the requests that list, take, give back and clear the holds on tickets' card
 * reversals. acquire turns a failed request or an unreadable answer into one of the two exceptions
 * defined here; list, release and clear let the client's errors through. acquire and release send
 * the caller's key in the same header, so the caller has to keep the key from one to the other.
 * clear sends no key and names the hold by its ticket.
 */
#include "features/card_transactions/data/card_reversal_hold_repository.h"

#include "core/network/client/api_client.h"
#include "core/observability/obs_event.h"

#include <chrono>

namespace glimmerpad::card_transactions {

std::string newCardReversalHoldKey() { return obs::newUuid(); }

using models::Json;

namespace {

constexpr std::chrono::seconds kHoldRequestLimit{5};

void holdRepoLimit(network::ApiRequest& request) {
    request.connectTimeout = kHoldRequestLimit;
    request.sendTimeout = kHoldRequestLimit;
    request.receiveTimeout = kHoldRequestLimit;
}

// A hold request never goes to the emergency buffer and never spends the elevation of the record
// that follows it.
void holdRequestFlags(network::ApiRequest& request) {
    request.setFlag("noEmergencyBuffer");
    request.setFlag("skipElevationToken");
    holdRepoLimit(request);
}

// The reason goes out trimmed, and one of nothing but spaces is left out: " wrong card " is sent
// as "wrong card", "  " leaves the attestation alone in the body.
nlohmann::ordered_json holdClearBody(const std::optional<QString>& reason) {
    nlohmann::ordered_json body{{"attestation", "terminal_shows_no_reversal"}};
    if (reason && !reason->trimmed().isEmpty())
        body["reason"] = reason->trimmed().toStdString();
    return body;
}

// An absent order number or voucher is left out of the body, not sent as null. The amount goes as
// dollars.
Json acquireBody(const QString& purpose, Money amount, const std::optional<std::string>& origMerchantOrderNo,
                 const std::optional<std::int64_t>& voucherId) {
    Json body = Json::object();
    body["purpose"] = purpose.toStdString();
    if (origMerchantOrderNo)
        body["origMerchantOrderNo"] = *origMerchantOrderNo;
    body["amount"] = amount.dollars();
    if (voucherId)
        body["voucherId"] = *voucherId;
    return body;
}

std::string holdPath(std::int64_t ticketId) { return "/api/tickets/" + std::to_string(ticketId) + "/card-reversal-hold"; }

// An exception_ptr can be read only by rethrowing it, so it must not be null here. A failure not
// derived from std::exception has no text of its own and gets the fixed one.
std::string textOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

} // namespace

// The base is initialised before the member, so the ticket id is read before `held` is moved from.
CardReversalInProgress::CardReversalInProgress(CardReversalHoldDto held)
    : std::runtime_error("CardReversalInProgress(ticket " + std::to_string(held.ticketId) + ")"), hold(std::move(held)) {}

// Here too the base comes first: textOf reads `failure` before `cause` takes it over.
CardReversalHoldUnavailable::CardReversalHoldUnavailable(std::exception_ptr failure, std::optional<int> status,
                                                         std::string body)
    : std::runtime_error("CardReversalHoldUnavailable(" + textOf(failure) + ")"), cause(std::move(failure)),
      status(status), body(std::move(body)) {}

CardReversalHoldUnavailable::CardReversalHoldUnavailable(std::optional<int> status, std::string body)
    : std::runtime_error("CardReversalHoldUnavailable(status " + (status ? std::to_string(*status) : "none") + ")"),
      status(status), body(std::move(body)) {}

QCoro::Task<std::vector<CardReversalHoldDto>> CardReversalHoldRepository::list() {
    auto request = network::ApiClient::make("GET", "/api/card-reversal-holds", std::nullopt);
    holdRequestFlags(request);
    const network::ApiReply reply = co_await client_->send(std::move(request));
    co_return models::json::decodeList<CardReversalHoldDto>(reply.body, "card reversal holds");
}

QCoro::Task<CardReversalHoldDto> CardReversalHoldRepository::acquire(std::string key, std::int64_t ticketId,
                                                                     QString purpose, Money amount,
                                                                     std::optional<std::string> origMerchantOrderNo,
                                                                     std::optional<std::int64_t> voucherId) {
    auto request = network::ApiClient::make("POST", holdPath(ticketId),
                                            acquireBody(purpose, amount, origMerchantOrderNo, voucherId));
    request.headers.set("X-Card-Reversal-Hold", key);
    holdRequestFlags(request);
    std::exception_ptr failure;
    std::optional<CardReversalHoldDto> held;
    std::optional<int> status;
    std::string body;
    try {
        const network::ApiReply reply = co_await client_->send(std::move(request));
        // With exceptions off, a body that is not JSON parses to a discarded value. That is no
        // object, so it ends in the same "is required" error as an answer without a hold.
        const Json answer = Json::parse(reply.body, nullptr, false);
        const Json* hold = answer.is_object() ? models::json::member(answer, "hold") : nullptr;
        // Caught by the catch (...) below, so the caller meets CardReversalHoldUnavailable with
        // this error as its cause, not the decode error itself.
        if (!hold || !hold->is_object())
            throw models::JsonDecodeError("hold", "is required");
        co_return CardReversalHoldDto::fromJson(*hold);
    } catch (const network::ApiError& e) {
        failure = std::current_exception();
        // Whether another key has the hold is settled first; the status and body are kept as well,
        // for a refusal that heldBy does not recognise.
        held = heldBy(e);
        if (e.reply) {
            status = e.reply->status;
            body = e.reply->body;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (held)
        throw CardReversalInProgress(*held);
    // Reached only through one of the catches, so `failure` is set. A 409 whose hold does not read
    // ends here with status 409 and its body; a request that got no answer has no status and an
    // empty body.
    throw CardReversalHoldUnavailable(failure, status, body);
}

QCoro::Task<network::ApiReply> CardReversalHoldRepository::release(std::string key, std::int64_t ticketId) {
    auto request = network::ApiClient::make("DELETE", holdPath(ticketId), std::nullopt);
    request.headers.set("X-Card-Reversal-Hold", key);
    holdRequestFlags(request);
    co_return co_await client_->send(std::move(request));
}

QCoro::Task<> CardReversalHoldRepository::clear(std::int64_t ticketId, std::optional<QString> reason,
                                                std::optional<std::string> actionToken) {
    auto request = network::ApiClient::make("POST", holdPath(ticketId) + "/clear", holdClearBody(reason));
    // Set by hand instead of through holdRequestFlags, which would also set skipElevationToken and
    // keep this request from spending the manager's elevation.
    request.setFlag("noEmergencyBuffer");
    if (actionToken)
        request.actionScopeToken = *actionToken;
    holdRepoLimit(request);
    co_await client_->send(std::move(request));
}

std::optional<CardReversalHoldDto> CardReversalHoldRepository::heldBy(const network::ApiError& error) {
    if (!error.reply || error.reply->status != 409)
        return std::nullopt;
    const Json body = Json::parse(error.reply->body, nullptr, false);
    // The object check has to come first, since value() throws on any other JSON type. A missing
    // "error" reads as null and so does not match.
    if (!body.is_object() || body.value("error", Json()) != Json("card_reversal_in_progress"))
        return std::nullopt;
    const Json* hold = models::json::member(body, "hold");
    if (!hold || !hold->is_object())
        return std::nullopt;
    // acquire calls this from inside a catch, where a decode error let through would leave acquire
    // in place of its own two exceptions.
    try {
        return CardReversalHoldDto::fromJson(*hold);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace glimmerpad::card_transactions

/*
 * Sends the e-gift requests and turns their replies into plain values. Each request is built by
 * egiftRequest, sent through client_ and, where a value is returned, parsed by one of the reply
 * readers below. When a send fails, create and retry carry the failure out of the catch block,
 * decide whether a deduction may exist all the same, and ask openOrNone for it. What they read
 * back is returned as the result; otherwise the first failure is rethrown unchanged. The other
 * calls never read back.
 */
#include "features/checkout/data/egift_repository.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"
#include "features/checkout/data/egift_deduction_flow.h"

#include <chrono>

namespace glimmerpad::checkout {

namespace json = models::json;
using nlohmann::ordered_json;

namespace {

// The receive timeout for lookup, create and retry, which pass cloudWait as true. The other calls
// keep whatever ApiClient::make set.
constexpr std::chrono::seconds kCloudWait{25};

// The tail brings its own slash: id 7 with "/retry" gives /api/egift/deductions/7/retry.
std::string deductionPath(std::int64_t id, const char* tail) {
    return "/api/egift/deductions/" + std::to_string(id) + tail;
}

// Never kept in the emergency write buffer: an e-gift write is answered now or not at all.
network::ApiRequest egiftRequest(const char* method, std::string path, std::optional<ordered_json> body,
                                 bool cloudWait) {
    network::ApiRequest request = network::ApiClient::make(method, std::move(path), std::move(body));
    request.setFlag("neverBuffer");
    if (cloudWait)
        request.receiveTimeout = std::chrono::milliseconds(kCloudWait);
    return request;
}

// The approval tokens of the request are not part of the body; create sends them as headers.
ordered_json createBody(const EgiftCreateRequest& r) {
    return ordered_json{{"ticketId", r.ticketId},
                        {"lookupId", r.lookupId.toStdString()},
                        {"amountCents", r.amountCents},
                        {"checkout", r.checkout}};
}

ordered_json startedBody(bool started) { return ordered_json{{"started", started}}; }

// Matches only a 409 egift_lock that does not say which deduction holds the ticket. create then
// has to look the deduction up itself.
bool egiftLockWithoutDeduction(const std::exception_ptr& failure) {
    const auto f = egiftHttpFailure(failure);
    return f && f->status == 409 && f->code == "egift_lock" && !f->hasDeductionId;
}

// An exception_ptr can only be inspected by throwing it again. An ApiError counts here even when
// it carries no reply, so a lost answer passes this test too.
bool isHttpFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

namespace {

// Read in plain functions: the document a reply is read from lives until its values are copied out.
EgiftDeductionDto deductionOfReply(const network::ApiReply& reply) {
    const models::JsonDocument doc(reply.body, "e-gift deduction");
    return egiftDeductionFromJson(doc.root());
}

EgiftLookupResult lookupOfReply(const network::ApiReply& reply) {
    const models::JsonDocument doc(reply.body, "e-gift lookup");
    return egiftLookupFromJson(doc.root());
}

// A body that is not an object, such as null, means the ticket has no open deduction. The test
// comes first because egiftDeductionFromJson requires an object.
std::optional<EgiftDeductionDto> openOfReply(const network::ApiReply& reply) {
    const models::JsonDocument doc(reply.body, "e-gift deduction");
    if (!doc.root().isObject())
        return std::nullopt;
    return egiftDeductionFromJson(doc.root());
}

} // namespace

// The ids, the status and the amount are required. A missing maskedRef or errorCode becomes an
// empty string.
EgiftDeductionDto egiftDeductionFromJson(models::JsonView o) {
    json::requireObject(o, "e-gift deduction");
    EgiftDeductionDto d;
    d.deductionId = json::integer(o, "deductionId");
    d.ticketId = json::integer(o, "ticketId");
    d.status = json::text(o, "status");
    d.amount = Money::fromCents(json::integer(o, "amountCents"));
    d.maskedRef = json::optText(o, "maskedRef").value_or(QString());
    // A missing or non-boolean cardStarted reads as false and does not reject the reply.
    const auto started = o.find("cardStarted");
    d.cardStarted = started && started->isBoolean() && started->asBool();
    d.errorCode = json::optText(o, "errorCode").value_or(QString());
    // The balance is only checked; the deduction has no field for it.
    json::checkOptNumber(o, "balanceAfterCents");
    return d;
}

EgiftLookupResult egiftLookupFromJson(models::JsonView o) {
    json::requireObject(o, "e-gift lookup");
    EgiftLookupResult r;
    r.lookupId = json::text(o, "lookupId");
    r.maskedRef = json::text(o, "maskedRef");
    r.available = Money::fromCents(json::integer(o, "availableCents"));
    r.cardStatus = json::text(o, "cardStatus");
    return r;
}

QCoro::Task<std::optional<EgiftDeductionDto>> EgiftRepository::openDeduction(std::int64_t ticketId) {
    network::ApiRequest request = egiftRequest("GET", "/api/egift/deductions", std::nullopt, false);
    request.queryParameters["ticketId"] = std::to_string(ticketId);
    const network::ApiReply reply = co_await client_()->send(std::move(request));
    const std::optional<EgiftDeductionDto> open = openOfReply(reply);
    co_return open;
}

// Swallows every failure of the read-back, so that create and retry can rethrow the failure that
// led here and not a second, less telling one.
QCoro::Task<std::optional<EgiftDeductionDto>> EgiftRepository::openOrNone(std::int64_t ticketId) {
    std::optional<EgiftDeductionDto> open;
    try {
        open = co_await openDeduction(ticketId);
    } catch (...) {
        open.reset();
    }
    co_return open;
}

QCoro::Task<EgiftLookupResult> EgiftRepository::lookup(QString cardNumber) {
    ordered_json body = ordered_json::object();
    body["cardNumber"] = cardNumber.toStdString();
    network::ApiRequest request = egiftRequest("POST", "/api/egift/lookup", std::move(body), true);
    std::optional<network::ApiReply> reply;
    std::exception_ptr failure;
    try {
        reply = co_await client_()->send(std::move(request));
    } catch (const network::ApiError&) {
        // Only client errors are translated for the cashier; any other exception leaves the
        // coroutine as it is.
        failure = std::current_exception();
    }
    // An error that egiftLookupFailureOf cannot place is reported as unavailable.
    if (failure)
        throw EgiftLookupException(egiftLookupFailureOf(failure).value_or(EgiftLookupFailure::unavailable));
    const EgiftLookupResult found = lookupOfReply(*reply);
    co_return found;
}

QCoro::Task<EgiftCreated> EgiftRepository::create(EgiftCreateRequest r) {
    network::ApiRequest request = egiftRequest("POST", "/api/egift/deductions", createBody(r), true);
    if (r.actionToken)
        request.headers.set("X-Action-Token", *r.actionToken);
    // The explicitActionToken flag needs both a tax-exempt token and taxExemptTokenIsApproval; the
    // boolean alone changes nothing.
    if (r.taxExemptToken) {
        request.headers.set("X-Tax-Exempt-Token", *r.taxExemptToken);
        if (r.taxExemptTokenIsApproval)
            request.setFlag("explicitActionToken");
    }
    request.setFlag("skipElevationToken");
    std::optional<network::ApiReply> reply;
    // The failure is kept in a variable because co_await is not allowed inside a catch handler,
    // and the read-back below has to await.
    std::exception_ptr failure;
    try {
        reply = co_await client_()->send(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        EgiftCreated made;
        made.deduction = deductionOfReply(*reply);
        co_return made;
    }
    // An exception that is not a client error says nothing about the primary's state, so no
    // read-back is tried.
    if (!isHttpFailure(failure))
        std::rethrow_exception(failure);
    // Two failures leave room for an open deduction: a lock that does not name it, and a lost
    // answer. Any other refusal is final and goes to the caller.
    if (!egiftLockWithoutDeduction(failure) && !egiftLostAnswer(failure))
        std::rethrow_exception(failure);
    const std::optional<EgiftDeductionDto> open = co_await openOrNone(r.ticketId);
    if (!open)
        std::rethrow_exception(failure);
    // This is whatever deduction the ticket has open, so its amount is the one the primary
    // reports, not r.amountCents. The recovered flag lets the caller tell it from a newly answered
    // one.
    EgiftCreated recovered;
    recovered.deduction = *open;
    recovered.recovered = true;
    co_return recovered;
}

// The path names only the deduction; ticketId serves the read-back after a lost answer.
QCoro::Task<EgiftDeductionDto> EgiftRepository::retry(std::int64_t deductionId, std::int64_t ticketId) {
    network::ApiRequest request = egiftRequest("POST", deductionPath(deductionId, "/retry"), std::nullopt, true);
    std::optional<network::ApiReply> reply;
    std::exception_ptr failure;
    try {
        reply = co_await client_()->send(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        const EgiftDeductionDto done = deductionOfReply(*reply);
        co_return done;
    }
    if (!isHttpFailure(failure) || !egiftLostAnswer(failure))
        std::rethrow_exception(failure);
    const std::optional<EgiftDeductionDto> open = co_await openOrNone(ticketId);
    // Only the same deduction may answer for the retry. If 7 was retried and the ticket now has 9
    // open, the first failure is rethrown.
    if (!open || open->deductionId != deductionId)
        std::rethrow_exception(failure);
    const EgiftDeductionDto recovered = *open;
    co_return recovered;
}

// Sends either value of started, so a mark can also be taken back with false. A failed send goes
// straight to the caller.
QCoro::Task<EgiftDeductionDto> EgiftRepository::cardStarted(std::int64_t deductionId, bool started) {
    network::ApiRequest request =
        egiftRequest("POST", deductionPath(deductionId, "/card-started"), startedBody(started), false);
    const network::ApiReply reply = co_await client_()->send(std::move(request));
    const EgiftDeductionDto marked = deductionOfReply(reply);
    co_return marked;
}

// There is no read-back here: a lost answer reaches the caller as an error, and openDeduction can
// then be asked for the ticket's state.
QCoro::Task<EgiftDeductionDto> EgiftRepository::release(std::int64_t deductionId) {
    network::ApiRequest request = egiftRequest("POST", deductionPath(deductionId, "/release"), std::nullopt, false);
    const network::ApiReply reply = co_await client_()->send(std::move(request));
    const EgiftDeductionDto released = deductionOfReply(reply);
    co_return released;
}

// Sends an empty object as the body and does not read the reply, so an exception is the only sign
// of failure.
QCoro::Task<> EgiftRepository::resolveWithCash(std::int64_t returnId) {
    network::ApiRequest request = egiftRequest("POST", "/api/egift/returns/" + std::to_string(returnId) + "/resolve-cash",
                                               ordered_json::object(), false);
    co_await client_()->send(std::move(request));
}

} // namespace glimmerpad::checkout

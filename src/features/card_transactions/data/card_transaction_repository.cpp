/*
 * Sends one HTTP request to the primary for each card operation and turns the reply into a typed
 * result or hands it back raw. Each coroutine builds an ApiRequest, fetches the current client
 * through client() just before sending, and awaits the reply. Reads decode the body into a DTO,
 * and a body of the wrong shape throws; the tip preview and the tip permission are lenient instead
 * and fall back to a default. Tip adjustment, refund and void return the ApiReply untouched, so
 * their callers judge the outcome. The only member used is the client getter, so calls do not
 * depend on each other's order.
 */
#include "features/card_transactions/data/card_transaction_repository.h"

#include "core/network/client/api_client.h"

#include <chrono>

namespace glimmerpad::card_transactions {

namespace {

// Bounds sending and receiving separately, so a preview as a whole may take longer than this. The
// previews leave the connect timeout as make() set it.
constexpr std::chrono::seconds kPreviewLimit{5};

// An error without a reply, such as a lost connection, is not a 404. The lookups therefore rethrow
// it instead of reporting that there is no sale.
bool notFound(const network::ApiError& e) { return e.reply && e.reply->status == 404; }

// Without a value the request keeps the timeouts it was made with. A given value is not divided
// between the phases: 2 s allows 2 s to connect, 2 s to send and 2 s to receive.
void limit(network::ApiRequest& request, const std::optional<std::chrono::milliseconds>& within) {
    if (!within)
        return;
    request.connectTimeout = *within;
    request.sendTimeout = *within;
    request.receiveTimeout = *within;
}


// The reply's document when it is one object.
models::JsonDocument objectOf(const std::string& body, const char* what) {
    // Returns the whole document rather than its root, because root() is only a view. Callers keep
    // the document in a local for as long as they decode from it.
    auto document = models::JsonDocument::tryParse(body);
    if (!document)
        throw models::JsonDecodeError(what, "is not JSON");
    models::json::requireObject(document->root(), what);
    return std::move(*document);
}

} // namespace

// Wraps the fixed client in a getter that hands out the same pointer each time, so both
// constructors lead to the same client(). The captured shared_ptr keeps the client alive as long
// as the getter exists.
CardTransactionRepository::CardTransactionRepository(std::shared_ptr<network::ApiClient> client)
    : client_([client = std::move(client)] { return client; }) {}

// An empty getter and a getter that returns null both end as a connectionError without a reply, so
// callers meet a missing client in the same form as an unreachable primary.
std::shared_ptr<network::ApiClient> CardTransactionRepository::client() const {
    // The getter is tested first because calling an empty std::function throws
    // std::bad_function_call, which handlers of ApiError would not catch.
    auto c = client_ ? client_() : nullptr;
    if (!c)
        throw network::ApiError(network::ApiErrorKind::connectionError, {}, std::nullopt, "no primary client");
    return c;
}

// The texts are taken by value because the coroutine goes on after its caller's statement has
// ended; references to temporaries would dangle once it suspends. The same holds for the other
// coroutines here.
QCoro::Task<CardTransactionsResult> CardTransactionRepository::fetch(QString from, QString to, QString q) {
    auto request = network::ApiClient::make("GET", "/api/card-transactions", std::nullopt);
    request.queryParameters["from"] = from.toStdString();
    request.queryParameters["to"] = to.toStdString();
    if (!q.isEmpty())
        request.queryParameters["q"] = q.toStdString();
    const network::ApiReply reply = co_await client()->send(std::move(request));
    co_return CardTransactionsResult::parse(reply.body);
}

// Uses the same route as fetch, with "unsettled" in place of the two dates.
QCoro::Task<CardTransactionsResult> CardTransactionRepository::fetchOpenBatch(QString q) {
    auto request = network::ApiClient::make("GET", "/api/card-transactions", std::nullopt);
    request.queryParameters["unsettled"] = "true";
    if (!q.isEmpty())
        request.queryParameters["q"] = q.toStdString();
    const network::ApiReply reply = co_await client()->send(std::move(request));
    co_return CardTransactionsResult::parse(reply.body);
}

QCoro::Task<UnsettledCardSummary> CardTransactionRepository::unsettledSummary(std::optional<QString> terminalIp) {
    auto request = network::ApiClient::make("GET", "/api/card-transactions/unsettled-summary", std::nullopt);
    // Tests for presence, not for emptiness. An empty address is still sent as an empty parameter
    // and asks something else than leaving the parameter out.
    if (terminalIp)
        request.queryParameters["terminalIp"] = terminalIp->toStdString();
    const network::ApiReply reply = co_await client()->send(std::move(request));
    const models::JsonDocument body = objectOf(reply.body, "unsettled card summary");
    co_return UnsettledCardSummary::fromJson(body.root());
}

// Asks the route of unsettledSummary without a terminal and decodes the reply into the type that
// also holds the totals per terminal.
QCoro::Task<AllUnsettledCards> CardTransactionRepository::allUnsettled() {
    const network::ApiReply reply = co_await client()->get("/api/card-transactions/unsettled-summary");
    const models::JsonDocument body = objectOf(reply.body, "unsettled cards");
    co_return AllUnsettledCards::fromJson(body.root());
}

// Absent values are left out of the body, not written as null. With nothing given and onlyTerminal
// false the body is {}.
Json CardTransactionRepository::closeBatchBody(const std::optional<std::int64_t>& actorStaffId,
                                               const std::optional<QString>& batchNo,
                                               const std::optional<QString>& terminalIp,
                                               const std::optional<QDateTime>& cutoffAt, bool onlyTerminal) {
    Json body = Json::object();
    if (batchNo)
        body["batchNo"] = batchNo->toStdString();
    if (actorStaffId)
        body["actorStaffId"] = *actorStaffId;
    // Qt writes no offset for a local time, so the text is the device's wall clock with
    // milliseconds, whichever zone cutoffAt was given in.
    if (cutoffAt)
        body["cutoffAt"] = cutoffAt->toLocalTime().toString(Qt::ISODateWithMs).toStdString();
    if (terminalIp)
        body["terminalIp"] = terminalIp->toStdString();
    if (onlyTerminal)
        body["onlyTerminal"] = true;
    return body;
}

QCoro::Task<BatchCloseResult> CardTransactionRepository::closeBatch(std::optional<std::int64_t> actorStaffId,
                                                                    std::optional<QString> batchNo,
                                                                    std::optional<QString> terminalIp,
                                                                    std::optional<QDateTime> cutoffAt, bool onlyTerminal,
                                                                    std::optional<std::string> actionScope) {
    auto request = network::ApiClient::make("POST", "/api/card-transactions/close-batch",
                                            closeBatchBody(actorStaffId, batchNo, terminalIp, cutoffAt, onlyTerminal));
    // The token travels on the request itself and is no part of the JSON body.
    request.actionScopeToken = std::move(actionScope);
    const network::ApiReply reply = co_await client()->send(std::move(request));
    const models::JsonDocument body = objectOf(reply.body, "batch close");
    // Decoding starts only after the primary has answered the POST, so a JsonDecodeError from here
    // does not show that the batch stayed open.
    co_return BatchCloseResult::fromJson(body.root());
}

QCoro::Task<std::optional<std::string>> CardTransactionRepository::latestMerchantNo(
    std::optional<std::chrono::milliseconds> within) {
    auto request = network::ApiClient::make("GET", "/api/card-transactions/merchant-no", std::nullopt);
    // A 404 is not translated in this lookup and reaches the caller as an ApiError, unlike in the
    // two lookups below.
    limit(request, within);
    const network::ApiReply reply = co_await client()->send(std::move(request));
    const models::JsonDocument body = objectOf(reply.body, "merchant number");
    const auto no = models::json::optText(body.root(), "merchantNo");
    co_return no ? std::optional<std::string>(no->toStdString()) : std::nullopt;
}

QCoro::Task<std::optional<CardTransactionDto>> CardTransactionRepository::saleForTicket(
    std::int64_t ticketId, std::optional<QString> mon, std::optional<std::chrono::milliseconds> within) {
    auto request = network::ApiClient::make("GET", "/api/tickets/" + std::to_string(ticketId) + "/card-transaction",
                                            std::nullopt);
    if (mon)
        request.queryParameters["merchantOrderNo"] = mon->toStdString();
    limit(request, within);
    // Stays empty only when the handler below swallowed a 404, since any other ApiError is thrown
    // again. That makes the empty check after the try block mean "not found" and nothing else.
    std::optional<network::ApiReply> reply;
    try {
        reply = co_await client()->send(std::move(request));
    } catch (const network::ApiError& e) {
        if (!notFound(e))
            throw;
    }
    if (!reply)
        co_return std::nullopt;
    // A sale that was found must decode fully; a malformed row throws and is not taken for a
    // missing sale.
    co_return models::json::decodeObject<CardTransactionDto>(reply->body, "card sale");
}

QCoro::Task<std::optional<UnbookedChargeState>> CardTransactionRepository::unbookedSaleState(
    QString mon, std::optional<std::chrono::milliseconds> within) {
    auto request = network::ApiClient::make("GET", "/api/unbooked-card-charges/sale-state", std::nullopt);
    request.queryParameters["merchantOrderNo"] = mon.toStdString();
    limit(request, within);
    std::optional<network::ApiReply> reply;
    try {
        reply = co_await client()->send(std::move(request));
    } catch (const network::ApiError& e) {
        if (!notFound(e))
            throw;
    }
    if (!reply)
        co_return std::nullopt;
    const models::JsonDocument body = objectOf(reply->body, "unbooked sale state");
    const auto state = models::json::optText(body.root(), "state");
    // A caller cannot tell a 404 from a state name unknown here, as both give none. Other request
    // errors and replies that are no object still throw.
    co_return state ? unbookedChargeStateOf(state->toStdString()) : std::nullopt;
}

// Ticket 42 gives "/api/tickets/42/adjust-tip". adjustTip sends exactly this path with the body of
// adjustTipBody, so a request assembled from the two matches its own.
std::string CardTransactionRepository::adjustTipPath(std::int64_t ticketId) {
    return "/api/tickets/" + std::to_string(ticketId) + "/adjust-tip";
}

Json CardTransactionRepository::adjustTipBody(std::int64_t actorStaffId, std::optional<Json> cardAdjust,
                                              std::int64_t newTipCents) {
    Json body = Json::object();
    body["newTipCents"] = newTipCents;
    body["actorStaffId"] = actorStaffId;
    // Written as an explicit null when there is no card adjustment, whereas the refund and void
    // bodies leave their cardReversal out.
    body["cardAdjust"] = cardAdjust ? std::move(*cardAdjust) : Json();
    return body;
}

QCoro::Task<network::ApiReply> CardTransactionRepository::adjustTip(std::int64_t actorStaffId,
                                                                    std::optional<Json> cardAdjust, std::string key,
                                                                    std::int64_t newTipCents, std::int64_t ticketId) {
    auto request = network::ApiClient::make("POST", adjustTipPath(ticketId),
                                            adjustTipBody(actorStaffId, std::move(cardAdjust), newTipCents));
    // The key comes from the caller and none is made here. A repeat of the same adjustment has to
    // bring the same key to be recognised as one.
    request.headers.set("Idempotency-Key", key);
    co_return co_await client()->send(std::move(request));
}

QCoro::Task<TipAdjustPreview> CardTransactionRepository::adjustTipPreview(TipAdjustPreviewRequest preview,
                                                                          std::optional<std::string> replayKey) {
    Json body = preview.toJson();
    if (replayKey)
        body["replayKey"] = *replayKey;
    auto request = network::ApiClient::make(
        "POST", "/api/tickets/" + std::to_string(preview.ticketId) + "/adjust-tip-preview", std::move(body));
    request.sendTimeout = kPreviewLimit;
    request.receiveTimeout = kPreviewLimit;
    // A preview changes nothing, so it must neither use up a one-time elevation nor be buffered to
    // be sent later.
    request.setFlag("skipElevationToken");
    request.setFlag("noEmergencyBuffer");
    const network::ApiReply reply = co_await client()->send(std::move(request));
    const auto answer = models::JsonDocument::tryParse(reply.body);
    // A reply that is not JSON becomes an empty preview, whose complete() is false, so callers
    // check complete() before using the figures. Failed requests still throw.
    co_return answer ? TipAdjustPreview::fromJson(answer->root()) : TipAdjustPreview{};
}

QCoro::Task<ReversalPreviewResult> CardTransactionRepository::previewReversal(RefundPreviewRequest preview) {
    auto request = network::ApiClient::make(
        "POST", "/api/tickets/" + std::to_string(preview.ticketId) + "/reversal-preview", preview.toJson());
    // Only the hold header is added. A preview carries no Idempotency-Key, unlike the refund and
    // the void.
    if (preview.holdKey)
        holdOptions(request, *preview.holdKey);
    request.sendTimeout = kPreviewLimit;
    request.receiveTimeout = kPreviewLimit;
    request.setFlag("skipElevationToken");
    request.setFlag("noEmergencyBuffer");
    const network::ApiReply reply = co_await client()->send(std::move(request));
    // Only a blank body counts as an empty plan; other text has to parse. The temporary document
    // lives until the end of the full expression, so the view stays valid while fromJson reads it.
    if (models::isBlankJsonText(reply.body))
        co_return ReversalPreviewResult::fromJson(models::JsonDocument("{}").root());
    const models::JsonDocument body(reply.body, "reply");
    co_return ReversalPreviewResult::fromJson(body.root());
}

QCoro::Task<bool> CardTransactionRepository::tipAdjustAllowed(std::int64_t ticketId) {
    auto request = network::ApiClient::make("GET", "/api/tickets/" + std::to_string(ticketId) + "/tip-adjust-allowed",
                                            std::nullopt);
    request.setFlag("actionScopeRead");
    const network::ApiReply reply = co_await client()->send(std::move(request));
    const auto body = models::JsonDocument::tryParse(reply.body);
    // Only a boolean decides. {"allowed": false} forbids the adjustment, while a missing member,
    // the text "false" or a body that is not JSON falls through to true.
    if (const auto allowed = body ? models::json::member(body->root(), "allowed") : std::nullopt;
        allowed && allowed->isBoolean())
        co_return allowed->asBool();
    co_return true;
}

QCoro::Task<network::ApiReply> CardTransactionRepository::refundCardSale(std::int64_t actorStaffId,
                                                                         std::optional<Json> cardReversal,
                                                                         std::string holdKey, std::int64_t ticketId,
                                                                         Money amount) {
    Json body = Json::object();
    body["kind"] = "amount";
    body["target"] = "original";
    // Goes out in dollars, while adjustTipBody sends whole cents. Mixing the two units would be
    // wrong by a factor of 100.
    body["amount"] = amount.dollars();
    body["reason"] = "card_refund";
    body["actorStaffId"] = actorStaffId;
    if (cardReversal)
        body["cardReversal"] = std::move(*cardReversal);
    auto request = network::ApiClient::make("POST", "/api/tickets/" + std::to_string(ticketId) + "/refunds",
                                            std::move(body));
    holdOptions(request, holdKey);
    // The record of the reversal goes out under the hold's key: a repeat is answered, never booked twice.
    request.headers.set("Idempotency-Key", holdKey);
    co_return co_await client()->send(std::move(request));
}

QCoro::Task<network::ApiReply> CardTransactionRepository::voidCardSale(std::int64_t actorStaffId,
                                                                       std::optional<Json> cardReversal,
                                                                       std::string holdKey, std::int64_t ticketId) {
    // A void names no amount, kind or target, only the reason and the staff member, plus the card
    // reversal when there is one.
    Json body = Json::object();
    body["reason"] = "card_void";
    body["actorStaffId"] = actorStaffId;
    if (cardReversal)
        body["cardReversal"] = std::move(*cardReversal);
    auto request = network::ApiClient::make("PATCH", "/api/tickets/" + std::to_string(ticketId) + "/reopen",
                                            std::move(body));
    holdOptions(request, holdKey);
    // The record of the reversal goes out under the hold's key: a repeat is answered, never booked twice.
    request.headers.set("Idempotency-Key", holdKey);
    co_return co_await client()->send(std::move(request));
}

// Sets the hold header alone. Refund and void add the same key as Idempotency-Key themselves.
void CardTransactionRepository::holdOptions(network::ApiRequest& request, const std::string& holdKey) {
    request.headers.set("X-Card-Reversal-Hold", holdKey);
}

} // namespace glimmerpad::card_transactions

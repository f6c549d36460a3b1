/*
 * Turns gift card calls into HTTP requests and their JSON replies into checked values. Reads send
 * a request, parse the reply through giftCardReply() and build the result with a fromJson(), which
 * refuses members of the wrong kind. The list reads take an empty reply as no rows, while a single
 * card or a refund preview must be there. Writes carry an action token when the caller has one,
 * and the refund calls add an idempotency key and a hold key as headers.
 */
#include "features/gift_cards/data/gift_card_admin_repository.h"

#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"

#include <chrono>

namespace glimmerpad::gift_cards {

namespace json = models::json;

namespace {

// An ISO 8601 time with an offset stays in UTC, one without is local; anything else is no time.
std::optional<QDateTime> giftCardTime(models::JsonView object, const char* key) {
    // A missing or unreadable time leaves the field empty and does not refuse the whole card or
    // row.
    const auto value = json::member(object, key);
    if (!value || !value->isText())
        return std::nullopt;
    const QString text = json::qtext(*value);
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    return t.isValid() ? std::optional<QDateTime>(t) : std::nullopt;
}

// The tail brings its own slash: id 42 with "/adjust" gives /api/gift-cards/42/adjust.
std::string giftCardPath(std::int64_t id, const char* tail) {
    return "/api/gift-cards/" + std::to_string(id) + tail;
}

// The reply parsed; an empty body reads as null.
models::JsonDocument giftCardReply(const network::ApiReply& reply) {
    // Empty text is not valid JSON, so null stands in for it and callers need to test only
    // isNull().
    return models::JsonDocument(reply.body.empty() ? std::string_view("null") : std::string_view(reply.body),
                                "gift card reply");
}

} // namespace

GiftCardAdminDto GiftCardAdminDto::fromJson(models::JsonView o) {
    json::requireObject(o, "gift card");
    GiftCardAdminDto c;
    c.id = json::integer(o, "id");
    c.code = json::text(o, "code");
    c.balance = json::money(o, "balance");
    // Without this member the struct's own default stands; a value that is present but not a
    // boolean is refused, not converted.
    if (const auto active = json::member(o, "active")) {
        if (!active->isBoolean())
            json::fail("active", "must be true or false");
        c.active = active->asBool();
    }
    c.createdAt = giftCardTime(o, "createdAt");
    return c;
}

GiftCardTxnDto GiftCardTxnDto::fromJson(models::JsonView o) {
    json::requireObject(o, "gift card transaction");
    GiftCardTxnDto t;
    t.id = json::integer(o, "id");
    t.type = json::text(o, "type");
    t.amount = json::money(o, "amount");
    t.balanceAfter = json::money(o, "balanceAfter");
    t.reason = json::optText(o, "reason");
    t.ticketId = json::optInteger(o, "ticketId");
    t.orderNumber = json::optInteger(o, "orderNumber");
    t.createdAt = giftCardTime(o, "createdAt");
    t.promoRuleId = json::optInteger(o, "promoRuleId");
    return t;
}

GiftCardRefundPreview GiftCardRefundPreview::fromJson(models::JsonView o) {
    json::requireObject(o, "refund preview");
    GiftCardRefundPreview p;
    p.ticketId = json::optInteger(o, "ticketId");
    // A missing purchase or credit card amount becomes a default Money, but cashAmount below stays
    // optional, so callers can tell an absent figure from a given one.
    p.purchaseAmount = json::optMoney(o, "purchaseAmount").value_or(Money());
    if (const auto legs = json::member(o, "legs")) {
        if (!legs->isList())
            json::fail("legs", "must be a list");
        // Legs keep the reply's order, and one malformed leg refuses the whole preview, so a
        // refund is never shown with a leg silently dropped.
        for (const models::JsonView leg : legs->elements()) {
            json::requireObject(leg, "refund leg");
            p.legs.push_back({json::money(leg, "amount"), json::text(leg, "method")});
        }
    }
    p.creditCardAmount = json::optMoney(o, "creditCardAmount").value_or(Money());
    if (const auto reversible = json::member(o, "terminalReversible")) {
        if (!reversible->isBoolean())
            json::fail("terminalReversible", "must be true or false");
        p.terminalReversible = reversible->asBool();
    }
    if (const auto payout = json::member(o, "payout"))
        p.payout = models::RefundPayoutPreview::fromJson(*payout);
    p.cashAmount = json::optMoney(o, "cashAmount");
    return p;
}

QCoro::Task<std::vector<GiftCardAdminDto>> GiftCardAdminRepository::listAll(QString search) {
    network::ApiRequest request = network::ApiClient::make("GET", "/api/gift-cards", std::nullopt);
    // Inactive cards are always asked for, so callers that want only active ones must filter on
    // active themselves.
    request.queryParameters["includeInactive"] = "true";
    if (!search.isEmpty())
        request.queryParameters["search"] = search.toStdString();
    // The client is asked for on each call and held in a local, which keeps it alive until the
    // reply arrives.
    const std::shared_ptr<network::ApiClient> client = client_();
    const network::ApiReply reply = co_await client->send(std::move(request));
    const models::JsonDocument document = giftCardReply(reply);
    // This view is taken from document, so document has to stay a named local until the last card
    // is read.
    const models::JsonView body = document.root();
    std::vector<GiftCardAdminDto> cards;
    if (body.isNull())
        co_return cards;
    if (!body.isList())
        json::fail("gift cards", "must be a list");
    for (const models::JsonView card : body.elements())
        cards.push_back(GiftCardAdminDto::fromJson(card));
    co_return cards;
}

QCoro::Task<GiftCardAdminDto> GiftCardAdminRepository::getById(std::int64_t id, std::optional<std::chrono::milliseconds> limit) {
    network::ApiRequest request = network::ApiClient::make("GET", "/api/gift-cards/by-id/" + std::to_string(id), std::nullopt);
    // The limit goes to each timeout in full and is not shared out: 2 s allows 2 s to connect, 2 s
    // to send and 2 s to receive. Without a limit the request keeps the timeouts it was made with.
    if (limit) {
        request.connectTimeout = *limit;
        request.sendTimeout = *limit;
        request.receiveTimeout = *limit;
    }
    const std::shared_ptr<network::ApiClient> client = client_();
    const network::ApiReply reply = co_await client->send(std::move(request));
    const models::JsonDocument body = giftCardReply(reply);
    // A single card has no empty form, so a null reply is an error here, unlike in listAll().
    if (body.root().isNull())
        json::fail("gift card", "is missing");
    co_return GiftCardAdminDto::fromJson(body.root());
}

// Rows come back in the order of the reply, and nothing here sorts them; an empty reply gives an
// empty ledger.
QCoro::Task<std::vector<GiftCardTxnDto>> GiftCardAdminRepository::fetchTransactions(std::int64_t id) {
    const std::shared_ptr<network::ApiClient> client = client_();
    const network::ApiReply reply = co_await client->get(giftCardPath(id, "/transactions"));
    const models::JsonDocument document = giftCardReply(reply);
    const models::JsonView body = document.root();
    std::vector<GiftCardTxnDto> rows;
    if (body.isNull())
        co_return rows;
    if (!body.isList())
        json::fail("transactions", "must be a list");
    for (const models::JsonView row : body.elements())
        rows.push_back(GiftCardTxnDto::fromJson(row));
    co_return rows;
}

// The amount is sent in dollars and its sign is not checked here. The reply is not read, so the
// new balance has to come from a fresh read of the card.
QCoro::Task<> GiftCardAdminRepository::adjust(std::int64_t id, QString reason, std::optional<std::int64_t> staffId, Money amount,
                                              std::optional<std::string> actionToken) {
    Json body = Json::object();
    body["amount"] = amount.dollars();
    body["reason"] = reason.toStdString();
    if (staffId)
        body["staffId"] = *staffId;
    network::ApiRequest request = network::ApiClient::make("POST", giftCardPath(id, "/adjust"), std::move(body));
    // The header is left out altogether when there is no token, so the server never sees an empty
    // one.
    if (actionToken)
        request.headers.set("X-Action-Token", *actionToken);
    request.setFlag("noEmergencyBuffer");
    const std::shared_ptr<network::ApiClient> client = client_();
    co_await client->send(std::move(request));
}

// Sends no body: the path alone names the card and the change. deactivate() differs only in its
// path.
QCoro::Task<> GiftCardAdminRepository::activate(std::int64_t id, std::optional<std::string> actionToken) {
    network::ApiRequest request = network::ApiClient::make("PATCH", giftCardPath(id, "/activate"), std::nullopt);
    if (actionToken)
        request.headers.set("X-Action-Token", *actionToken);
    const std::shared_ptr<network::ApiClient> client = client_();
    co_await client->send(std::move(request));
}

QCoro::Task<> GiftCardAdminRepository::deactivate(std::int64_t id, std::optional<std::string> actionToken) {
    network::ApiRequest request = network::ApiClient::make("PATCH", giftCardPath(id, "/deactivate"), std::nullopt);
    if (actionToken)
        request.headers.set("X-Action-Token", *actionToken);
    const std::shared_ptr<network::ApiClient> client = client_();
    co_await client->send(std::move(request));
}

// The hold key travels in the same header that refund() and commitRefund() use.
QCoro::Task<GiftCardRefundPreview> GiftCardAdminRepository::refundPreview(std::int64_t id, std::string holdKey) {
    network::ApiRequest request = network::ApiClient::make("POST", giftCardPath(id, "/refund-preview"), std::nullopt);
    request.headers.set("X-Card-Reversal-Hold", holdKey);
    request.setFlag("noEmergencyBuffer");
    // Only sending and receiving are cut to five seconds; the connect timeout stays as the request
    // was made.
    request.sendTimeout = std::chrono::seconds(5);
    request.receiveTimeout = std::chrono::seconds(5);
    const std::shared_ptr<network::ApiClient> client = client_();
    const network::ApiReply reply = co_await client->send(std::move(request));
    const models::JsonDocument body = giftCardReply(reply);
    if (body.root().isNull())
        json::fail("refund preview", "is missing");
    co_return GiftCardRefundPreview::fromJson(body.root());
}

// Answers the refunded amount the server states. An empty answer means only that the reply held no
// such figure, not that the refund failed, so callers must not take it as leave to refund again
// under a new key.
QCoro::Task<std::optional<Money>> GiftCardAdminRepository::refund(std::int64_t id, RefundRequest r) {
    Json body = Json::object();
    if (r.staffId)
        body["staffId"] = *r.staffId;
    if (r.cardReversal)
        body["cardReversal"] = *r.cardReversal;
    // Sent only when true; a false value is expressed by leaving the member out.
    if (r.bookOnly)
        body["bookOnly"] = true;
    network::ApiRequest request = network::ApiClient::make("POST", giftCardPath(id, "/refund"), std::move(body));
    // The key lets the server recognise a repeat of the same refund, so a retry has to reuse it.
    request.headers.set("Idempotency-Key", r.idempotencyKey);
    if (r.actionToken)
        request.headers.set("X-Action-Token", *r.actionToken);
    request.headers.set("X-Card-Reversal-Hold", r.holdKey);
    request.setFlag("noEmergencyBuffer");
    const std::shared_ptr<network::ApiClient> client = client_();
    const network::ApiReply reply = co_await client->send(std::move(request));
    // tryParse is used because the refund request has already been sent: an unreadable body should
    // give no figure, not an exception that looks like a failed refund.
    const auto answer = models::JsonDocument::tryParse(reply.body);
    if (!answer || !answer->root().isObject())
        co_return std::nullopt;
    const auto refunded = answer->root().find("refunded");
    // A reply such as {"refunded": "12.50"} holds text, not a number, and so gives no figure.
    if (!refunded || !refunded->isNumber())
        co_return std::nullopt;
    co_return json::optMoney(answer->root(), "refunded");
}

// Builds the body for a refund with a chosen payout. The payout is copied in as given, without a
// check, and staffId is left out when unknown.
Json GiftCardAdminRepository::refundBody(const Json& payout, std::optional<std::int64_t> staffId) {
    Json body = Json::object();
    if (staffId)
        body["staffId"] = *staffId;
    body["refundPayout"] = payout;
    return body;
}

// Posts to the same path as refund(), but with a body the caller has already built, so a retry can
// send the same body under the same key.
QCoro::Task<> GiftCardAdminRepository::commitRefund(std::int64_t id, std::optional<std::string> actionToken, Json body,
                                                    std::string key) {
    network::ApiRequest request = network::ApiClient::make("POST", giftCardPath(id, "/refund"), std::move(body));
    request.headers.set("Idempotency-Key", key);
    if (actionToken)
        request.headers.set("X-Action-Token", *actionToken);
    // One key serves as both idempotency key and hold key here, while refund() takes the two
    // separately.
    request.headers.set("X-Card-Reversal-Hold", key);
    request.setFlag("noEmergencyBuffer");
    const std::shared_ptr<network::ApiClient> client = client_();
    co_await client->send(std::move(request));
}

} // namespace glimmerpad::gift_cards

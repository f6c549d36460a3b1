#include "features/gift_cards/data/gift_card_admin_repository.h"

#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"

#include <chrono>

namespace glimmerpad::gift_cards {

namespace json = models::json;

namespace {

// An ISO 8601 time with an offset stays in UTC, one without is local; anything else is no time.
std::optional<QDateTime> giftCardTime(const Json& object, const char* key) {
    const Json* value = json::member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value->get<std::string>());
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    return t.isValid() ? std::optional<QDateTime>(t) : std::nullopt;
}

std::string giftCardPath(std::int64_t id, const char* tail) {
    return "/api/gift-cards/" + std::to_string(id) + tail;
}

Json giftCardReply(const network::ApiReply& reply) {
    if (reply.body.empty())
        return Json();
    return Json::parse(reply.body);
}

} // namespace

GiftCardAdminDto GiftCardAdminDto::fromJson(const Json& o) {
    json::requireObject(o, "gift card");
    GiftCardAdminDto c;
    c.id = json::integer(o, "id");
    c.code = json::text(o, "code");
    c.balance = json::money(o, "balance");
    if (const Json* active = json::member(o, "active")) {
        if (!active->is_boolean())
            json::fail("active", "must be true or false");
        c.active = active->get<bool>();
    }
    c.createdAt = giftCardTime(o, "createdAt");
    return c;
}

GiftCardTxnDto GiftCardTxnDto::fromJson(const Json& o) {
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

GiftCardRefundPreview GiftCardRefundPreview::fromJson(const Json& o) {
    json::requireObject(o, "refund preview");
    GiftCardRefundPreview p;
    p.ticketId = json::optInteger(o, "ticketId");
    p.purchaseAmount = json::optMoney(o, "purchaseAmount").value_or(Money());
    if (const Json* legs = json::member(o, "legs")) {
        if (!legs->is_array())
            json::fail("legs", "must be a list");
        for (const Json& leg : *legs) {
            json::requireObject(leg, "refund leg");
            p.legs.push_back({json::money(leg, "amount"), json::text(leg, "method")});
        }
    }
    p.creditCardAmount = json::optMoney(o, "creditCardAmount").value_or(Money());
    if (const Json* reversible = json::member(o, "terminalReversible")) {
        if (!reversible->is_boolean())
            json::fail("terminalReversible", "must be true or false");
        p.terminalReversible = reversible->get<bool>();
    }
    if (const Json* payout = json::member(o, "payout"))
        p.payout = models::RefundPayoutPreview::fromJson(*payout);
    p.cashAmount = json::optMoney(o, "cashAmount");
    return p;
}

QCoro::Task<std::vector<GiftCardAdminDto>> GiftCardAdminRepository::listAll(QString search) {
    network::ApiRequest request = network::ApiClient::make("GET", "/api/gift-cards", std::nullopt);
    request.queryParameters["includeInactive"] = "true";
    if (!search.isEmpty())
        request.queryParameters["search"] = search.toStdString();
    const std::shared_ptr<network::ApiClient> client = client_();
    const network::ApiReply reply = co_await client->send(std::move(request));
    const Json body = giftCardReply(reply);
    std::vector<GiftCardAdminDto> cards;
    if (body.is_null())
        co_return cards;
    if (!body.is_array())
        json::fail("gift cards", "must be a list");
    for (const Json& card : body)
        cards.push_back(GiftCardAdminDto::fromJson(card));
    co_return cards;
}

QCoro::Task<GiftCardAdminDto> GiftCardAdminRepository::getById(std::int64_t id, std::optional<std::chrono::milliseconds> limit) {
    network::ApiRequest request = network::ApiClient::make("GET", "/api/gift-cards/by-id/" + std::to_string(id), std::nullopt);
    if (limit) {
        request.connectTimeout = *limit;
        request.sendTimeout = *limit;
        request.receiveTimeout = *limit;
    }
    const std::shared_ptr<network::ApiClient> client = client_();
    const network::ApiReply reply = co_await client->send(std::move(request));
    const Json body = giftCardReply(reply);
    if (body.is_null())
        json::fail("gift card", "is missing");
    co_return GiftCardAdminDto::fromJson(body);
}

QCoro::Task<std::vector<GiftCardTxnDto>> GiftCardAdminRepository::fetchTransactions(std::int64_t id) {
    const std::shared_ptr<network::ApiClient> client = client_();
    const network::ApiReply reply = co_await client->get(giftCardPath(id, "/transactions"));
    const Json body = giftCardReply(reply);
    std::vector<GiftCardTxnDto> rows;
    if (body.is_null())
        co_return rows;
    if (!body.is_array())
        json::fail("transactions", "must be a list");
    for (const Json& row : body)
        rows.push_back(GiftCardTxnDto::fromJson(row));
    co_return rows;
}

QCoro::Task<> GiftCardAdminRepository::adjust(std::int64_t id, QString reason, std::optional<std::int64_t> staffId, Money amount,
                                              std::optional<std::string> actionToken) {
    Json body = Json::object();
    body["amount"] = amount.dollars();
    body["reason"] = reason.toStdString();
    if (staffId)
        body["staffId"] = *staffId;
    network::ApiRequest request = network::ApiClient::make("POST", giftCardPath(id, "/adjust"), std::move(body));
    if (actionToken)
        request.headers.set("X-Action-Token", *actionToken);
    request.setFlag("noEmergencyBuffer");
    const std::shared_ptr<network::ApiClient> client = client_();
    co_await client->send(std::move(request));
}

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

QCoro::Task<GiftCardRefundPreview> GiftCardAdminRepository::refundPreview(std::int64_t id, std::string holdKey) {
    network::ApiRequest request = network::ApiClient::make("POST", giftCardPath(id, "/refund-preview"), std::nullopt);
    request.headers.set("X-Card-Reversal-Hold", holdKey);
    request.setFlag("noEmergencyBuffer");
    request.sendTimeout = std::chrono::seconds(5);
    request.receiveTimeout = std::chrono::seconds(5);
    const std::shared_ptr<network::ApiClient> client = client_();
    const network::ApiReply reply = co_await client->send(std::move(request));
    const Json body = giftCardReply(reply);
    if (body.is_null())
        json::fail("refund preview", "is missing");
    co_return GiftCardRefundPreview::fromJson(body);
}

QCoro::Task<std::optional<Money>> GiftCardAdminRepository::refund(std::int64_t id, RefundRequest r) {
    Json body = Json::object();
    if (r.staffId)
        body["staffId"] = *r.staffId;
    if (r.cardReversal)
        body["cardReversal"] = *r.cardReversal;
    if (r.bookOnly)
        body["bookOnly"] = true;
    network::ApiRequest request = network::ApiClient::make("POST", giftCardPath(id, "/refund"), std::move(body));
    request.headers.set("Idempotency-Key", r.idempotencyKey);
    if (r.actionToken)
        request.headers.set("X-Action-Token", *r.actionToken);
    request.headers.set("X-Card-Reversal-Hold", r.holdKey);
    request.setFlag("noEmergencyBuffer");
    const std::shared_ptr<network::ApiClient> client = client_();
    const network::ApiReply reply = co_await client->send(std::move(request));
    const Json answer = Json::parse(reply.body, nullptr, false);
    if (!answer.is_object())
        co_return std::nullopt;
    const auto refunded = answer.find("refunded");
    if (refunded == answer.end() || !refunded->is_number())
        co_return std::nullopt;
    co_return json::optMoney(answer, "refunded");
}

Json GiftCardAdminRepository::refundBody(const Json& payout, std::optional<std::int64_t> staffId) {
    Json body = Json::object();
    if (staffId)
        body["staffId"] = *staffId;
    body["refundPayout"] = payout;
    return body;
}

QCoro::Task<> GiftCardAdminRepository::commitRefund(std::int64_t id, std::optional<std::string> actionToken, Json body,
                                                    std::string key) {
    network::ApiRequest request = network::ApiClient::make("POST", giftCardPath(id, "/refund"), std::move(body));
    request.headers.set("Idempotency-Key", key);
    if (actionToken)
        request.headers.set("X-Action-Token", *actionToken);
    request.headers.set("X-Card-Reversal-Hold", key);
    request.setFlag("noEmergencyBuffer");
    const std::shared_ptr<network::ApiClient> client = client_();
    co_await client->send(std::move(request));
}

} // namespace glimmerpad::gift_cards

/*
 * Builds the requests that commit money on a ticket and reads back the little the caller needs
 * from their replies. A checkout runs from CompleteCheckoutInput through checkoutBody into
 * completeCheckoutRequest, which adds the optional token headers and buffering flags, and
 * completeCheckout sends the result without looking at the reply body. The approval and status
 * calls do parse their replies. Nothing is kept between calls except the source that hands out the
 * client.
 */
#include "features/checkout/data/checkout_repository.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"

namespace glimmerpad::checkout {

// Optional members are left out rather than sent as null or zero: no tier rate, zero redeemed
// points and a sale that is not tax exempt each leave their key absent. The discount, quoted total
// and tip are written on each call, even when zero.
Json checkoutBody(const CheckoutBodyInput& in) {
    Json payments = Json::array();
    for (const auto& p : in.payments)
        payments.push_back(p.toJson());
    Json o = Json::object();
    o["payments"] = std::move(payments);
    o["discount"] = Json{{"amount", in.discountAmount.dollars()}, {"source", in.discountSource}};
    o["quotedTotal"] = in.quotedTotal.dollars();
    o["tip"] = in.tip.toJson();
    if (in.tierDiscountRate)
        o["tierDiscountRate"] = *in.tierDiscountRate;
    if (in.redeemPoints > 0)
        o["loyalty"] = Json{{"redeemPoints", in.redeemPoints}};
    // Allocations travel in whole cents, while the discount and quoted total above go as dollars:
    // 12.50 is 1250 here and 12.5 there. A list that is present but empty is still sent, as an
    // empty array.
    if (in.tipAllocations) {
        Json list = Json::array();
        for (const auto& a : *in.tipAllocations)
            list.push_back(Json{{"staffId", a.staffId}, {"amountCents", a.amountCents}});
        o["tipAllocations"] = std::move(list);
    }
    if (in.checkoutStaffId)
        o["checkoutStaffId"] = *in.checkoutStaffId;
    if (in.taxExempt)
        o["taxExempt"] = true;
    return o;
}

bool checkoutNeverBuffered(const CompleteCheckoutInput& in) {
    if (in.touchesCertificates || in.body.taxExempt)
        return true;
    for (const auto& p : in.body.payments)
        if (p.method == QLatin1String("egift_card"))
            return true;
    return false;
}

network::ApiRequest completeCheckoutRequest(const CompleteCheckoutInput& in) {
    auto r = network::ApiClient::make("POST", "/api/tickets/" + std::to_string(in.ticketId) + "/checkout",
                                      checkoutBody(in.body));
    if (in.actionToken)
        r.headers.set("X-Action-Token", *in.actionToken);
    if (in.taxExemptToken)
        r.headers.set("X-Tax-Exempt-Token", *in.taxExemptToken);
    if (in.idempotencyKey)
        r.headers.set("Idempotency-Key", *in.idempotencyKey);
    if (checkoutNeverBuffered(in))
        r.setFlag("neverBuffer");
    // Both conditions are needed: a tax-exempt token that is not an approval still travels in its
    // header, but without this flag.
    if (in.taxExemptToken && in.taxExemptTokenIsApproval)
        r.setFlag("explicitActionToken");
    return r;
}

QCoro::Task<> CheckoutRepository::completeCheckout(CompleteCheckoutInput in) {
    co_await client_()->send(completeCheckoutRequest(in));
}

// The commit key is made here, sent in the body and handed back only when the reply says
// "recorded" is true. A body that doesn't parse counts as not recorded, so the caller never holds
// a key the primary did not confirm.
QCoro::Task<std::optional<std::string>> CheckoutRepository::recordDiscountApproval(std::string actionToken,
                                                                                   std::int64_t ticketId,
                                                                                   Money discountAmount) {
    const std::string key = network::newIdempotencyKey();
    auto r = network::ApiClient::make("POST", "/api/tickets/" + std::to_string(ticketId) + "/checkout-approval",
                                      Json{{"commitKey", key}, {"discountAmount", discountAmount.dollars()}});
    r.headers.set("X-Action-Token", actionToken);
    r.setFlag("noEmergencyBuffer");
    r.setFlag("explicitActionToken");
    r.sendTimeout = std::chrono::seconds(5);
    r.receiveTimeout = std::chrono::seconds(5);
    const auto reply = co_await client_()->send(std::move(r));
    const auto document = models::JsonDocument::tryParse(reply.body);
    if (document && models::json::flag(document->root(), "recorded"))
        co_return key;
    co_return std::nullopt;
}

QCoro::Task<QString> CheckoutRepository::ticketStatus(std::int64_t ticketId) {
    std::string path = "/api/tickets/" + std::to_string(ticketId);
    const auto reply = co_await client_()->get(std::move(path));
    co_return models::json::readBody(reply.body, [](models::JsonView body) {
        models::json::requireObject(body, "ticket reply");
        const auto ticket = models::json::member(body, "ticket");
        // Accepts the ticket wrapped in a "ticket" member or as the body itself. A reply without a
        // status gives an empty string, which callers must not read as completed.
        const models::JsonView source = ticket && ticket->isObject() ? *ticket : body;
        return models::json::optText(source, "status").value_or(QString());
    });
}

} // namespace glimmerpad::checkout

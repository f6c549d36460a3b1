/*
 * Reads store and customer facts from the primary and decodes each reply into a typed value. Every
 * call takes the client from the source anew and keeps no result, so two calls in a row make two
 * requests. Failures reach the caller as exceptions, with two cases turned into plain answers: a
 * 404 for loyalty becomes none, and an ApiError during the booking pull becomes false.
 */
#include "features/checkout/data/checkout_store_reads.h"

#include "core/models/reference_types.h"
#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"

namespace glimmerpad::checkout {

namespace json = models::json;

CheckoutStoreSettings CheckoutStoreSettings::fromJson(models::JsonView object) {
    json::requireObject(object, "store settings");
    CheckoutStoreSettings s;
    s.discountPinThreshold = json::optDecimal(object, "discountPinThreshold").value_or(0.1);
    // An absent key leaves the default of false, so loyalty stays off unless the store says
    // otherwise.
    if (json::member(object, "loyaltyEnabled"))
        s.loyaltyEnabled = json::boolean(object, "loyaltyEnabled");
    return s;
}

LoyaltyDto LoyaltyDto::fromJson(models::JsonView object) {
    json::requireObject(object, "loyalty");
    LoyaltyDto l;
    l.pointsBalance = json::optInteger(object, "pointsBalance").value_or(0);
    l.pointsBalanceValue = json::optMoney(object, "pointsBalanceValue");
    return l;
}

QCoro::Task<CheckoutStoreSettings> CheckoutStoreReads::storeSettings() {
    const network::ApiReply reply = co_await client_()->get("/api/store-settings");
    co_return json::decodeObject<CheckoutStoreSettings>(reply.body, "store settings");
}

QCoro::Task<QStringList> CheckoutStoreReads::customTenders() {
    const network::ApiReply reply = co_await client_()->get("/api/payment-types");
    co_return models::activePaymentTypeNames(models::decodePaymentTypes(reply.body));
}

QCoro::Task<std::optional<models::MembershipTierDto>> CheckoutStoreReads::customerTier(std::int64_t customerId) {
    const network::ApiReply reply = co_await client_()->get("/api/customers/" + std::to_string(customerId) + "/tier");
    const models::JsonDocument document(reply.body, "tier reply");
    const models::JsonView body = document.root();
    json::requireObject(body, "tier reply");
    const auto tier = json::member(body, "tier");
    // A reply without a tier is a normal answer and decodes to none; only a tier that is present
    // goes through its decoder.
    if (!tier)
        co_return std::nullopt;
    co_return models::MembershipTierDto::fromJson(*tier);
}

QCoro::Task<std::optional<LoyaltyDto>> CheckoutStoreReads::loyalty(std::int64_t customerId) {
    std::optional<network::ApiReply> reply;
    // Only an answered 404 means there is no such customer. A 500, or a failure with no reply at
    // all, is rethrown, so an outage is not mistaken for a customer without loyalty. The reply is
    // declared outside the try because it is decoded after it.
    try {
        reply = co_await client_()->get("/api/customers/" + std::to_string(customerId) + "/loyalty");
    } catch (const network::ApiError& e) {
        if (e.reply && e.reply->status == 404)
            co_return std::nullopt;
        throw;
    }
    co_return json::decodeObject<LoyaltyDto>(reply->body, "loyalty");
}

QCoro::Task<bool> CheckoutStoreReads::pullBookingOutbox() {
    auto request = network::ApiClient::make("POST", "/api/booking-outbox/pull", std::nullopt);
    request.setFlag("noEmergencyBuffer");
    request.receiveTimeout = std::chrono::seconds(20);
    std::optional<network::ApiReply> reply;
    try {
        reply = co_await client_()->send(std::move(request));
    } catch (const network::ApiError&) {
        // The caller learns only that the pull did not succeed, not why; a body that doesn't parse
        // ends the same way below.
        co_return false;
    }
    const auto document = models::JsonDocument::tryParse(reply->body);
    co_return document && json::flag(document->root(), "ok");
}

} // namespace glimmerpad::checkout

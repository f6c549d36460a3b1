#include "features/checkout/data/checkout_store_reads.h"

#include "core/models/reference_types.h"
#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"

namespace glimmerpad::checkout {

namespace json = models::json;

CheckoutStoreSettings CheckoutStoreSettings::fromJson(const models::Json& object) {
    json::requireObject(object, "store settings");
    CheckoutStoreSettings s;
    s.discountPinThreshold = json::optDecimal(object, "discountPinThreshold").value_or(0.1);
    if (json::member(object, "loyaltyEnabled"))
        s.loyaltyEnabled = json::boolean(object, "loyaltyEnabled");
    return s;
}

LoyaltyDto LoyaltyDto::fromJson(const models::Json& object) {
    json::requireObject(object, "loyalty");
    LoyaltyDto l;
    l.pointsBalance = json::optInteger(object, "pointsBalance").value_or(0);
    l.pointsBalanceValue = json::optMoney(object, "pointsBalanceValue");
    return l;
}

QCoro::Task<CheckoutStoreSettings> CheckoutStoreReads::storeSettings() {
    const network::ApiReply reply = co_await client_()->get("/api/store-settings");
    co_return CheckoutStoreSettings::fromJson(models::Json::parse(reply.body));
}

QCoro::Task<QStringList> CheckoutStoreReads::customTenders() {
    const network::ApiReply reply = co_await client_()->get("/api/payment-types");
    co_return models::activePaymentTypeNames(models::decodePaymentTypes(reply.body));
}

QCoro::Task<std::optional<models::MembershipTierDto>> CheckoutStoreReads::customerTier(std::int64_t customerId) {
    const network::ApiReply reply = co_await client_()->get("/api/customers/" + std::to_string(customerId) + "/tier");
    const models::Json body = models::Json::parse(reply.body);
    json::requireObject(body, "tier reply");
    if (!json::member(body, "tier"))
        co_return std::nullopt;
    co_return models::MembershipTierDto::fromJson(body.at("tier"));
}

QCoro::Task<std::optional<LoyaltyDto>> CheckoutStoreReads::loyalty(std::int64_t customerId) {
    std::optional<network::ApiReply> reply;
    try {
        reply = co_await client_()->get("/api/customers/" + std::to_string(customerId) + "/loyalty");
    } catch (const network::ApiError& e) {
        if (e.reply && e.reply->status == 404)
            co_return std::nullopt;
        throw;
    }
    co_return LoyaltyDto::fromJson(models::Json::parse(reply->body));
}

QCoro::Task<bool> CheckoutStoreReads::pullBookingOutbox() {
    auto request = network::ApiClient::make("POST", "/api/booking-outbox/pull", std::nullopt);
    request.setFlag("noEmergencyBuffer");
    request.receiveTimeout = std::chrono::seconds(20);
    std::optional<network::ApiReply> reply;
    try {
        reply = co_await client_()->send(std::move(request));
    } catch (const network::ApiError&) {
        co_return false;
    }
    const models::Json body = models::Json::parse(reply->body, nullptr, false);
    const models::Json* ok = body.is_object() ? json::member(body, "ok") : nullptr;
    co_return ok && ok->is_boolean() && ok->get<bool>();
}

} // namespace glimmerpad::checkout

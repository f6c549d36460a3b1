#include "features/cart/data/api_cart_quote_source.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"

namespace glimmerpad::checkin {

QCoro::Task<CartQuote> ApiCartQuoteSource::quote(nlohmann::ordered_json request) {
    auto r = network::ApiClient::make("POST", "/api/checkout/quote", std::move(request));
    r.sendTimeout = timeout_;
    r.receiveTimeout = timeout_;
    r.setFlag("noEmergencyBuffer");
    const auto reply = co_await client_()->send(std::move(r));
    co_return CartQuote::fromJson(nlohmann::ordered_json::parse(reply.body, nullptr, false));
}

QCoro::Task<std::optional<models::MembershipTierDto>> ApiCartQuoteSource::tier(std::int64_t customerId) {
    const auto reply = co_await client_()->get("/api/customers/" + std::to_string(customerId) + "/tier");
    const auto body = nlohmann::ordered_json::parse(reply.body, nullptr, false);
    models::json::requireObject(body, "tier reply");
    const auto* tier = models::json::member(body, "tier");
    if (!tier || tier->is_null())
        co_return std::nullopt;
    co_return models::MembershipTierDto::fromJson(*tier);
}

} // namespace glimmerpad::checkin

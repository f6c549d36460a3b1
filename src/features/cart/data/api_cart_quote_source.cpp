/*
 * Asks the server for a cart's price quote and for a customer's membership tier, and decodes each
 * JSON reply into its model.
 */
#include "features/cart/data/api_cart_quote_source.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"

namespace glimmerpad::checkin {

QCoro::Task<CartQuote> ApiCartQuoteSource::quote(nlohmann::ordered_json request) {
    auto r = network::ApiClient::make("POST", "/api/checkout/quote", std::move(request));
    // The same limit is set for sending and for receiving, five seconds each unless the
    // constructor is given another.
    r.sendTimeout = timeout_;
    r.receiveTimeout = timeout_;
    r.setFlag("noEmergencyBuffer");
    const auto reply = co_await client_()->send(std::move(r));
    co_return models::json::readBody<CartQuote>(reply.body);
}

QCoro::Task<std::optional<models::MembershipTierDto>> ApiCartQuoteSource::tier(std::int64_t customerId) {
    const auto reply = co_await client_()->get("/api/customers/" + std::to_string(customerId) + "/tier");
    const auto document = models::JsonDocument::tryParse(reply.body);
    // A body that does not parse throws, so it cannot be mistaken for a customer without a tier,
    // which answers none below.
    if (!document)
        throw models::JsonDecodeError("tier reply", "must be an object");
    models::json::requireObject(document->root(), "tier reply");
    const auto tier = models::json::member(document->root(), "tier");
    if (!tier)
        co_return std::nullopt;
    co_return models::MembershipTierDto::fromJson(*tier);
}

} // namespace glimmerpad::checkin

#pragma once

#include "features/cart/data/cart_notifier.h"
#include "features/cart/data/check_in_repository.h"

#include <chrono>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::checkin {

// The quote and tier routes of the primary. A quote is never held by the emergency write buffer:
// an answer that comes late is worth nothing.
class ApiCartQuoteSource : public CartQuoteSource {
public:
    explicit ApiCartQuoteSource(ClientSource client, std::chrono::milliseconds timeout = std::chrono::seconds(5))
        : client_(std::move(client)), timeout_(timeout) {}
    explicit ApiCartQuoteSource(std::shared_ptr<network::ApiClient> client)
        : ApiCartQuoteSource(fixedClient(std::move(client))) {}
    QCoro::Task<CartQuote> quote(nlohmann::ordered_json request) override;
    QCoro::Task<std::optional<models::MembershipTierDto>> tier(std::int64_t customerId) override;

private:
    ClientSource client_;
    std::chrono::milliseconds timeout_;
};

} // namespace glimmerpad::checkin

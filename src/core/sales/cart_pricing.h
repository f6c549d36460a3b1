#pragma once

// A cart priced before all of its lines exist on the server: lines that name stored ticket lines take
// their stored prices, new lines are checked against the catalogue so that no device prices a line
// lower than the store allows.

#include "core/network/http/http_types.h"
#include "core/network/http/json_body.h"
#include "core/sales/checkout_pricing_sources.h"
#include "core/sales/commission_preview.h"
#include "core/sales/value_card_lookup.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
class TicketVoucherService;

// Refusals of a cart line, answered by the quote in one place.
class CartLineRefusal : public std::runtime_error {
public:
    CartLineRefusal(int status, std::string code) : std::runtime_error(code), status_(status), code_(std::move(code)) {}
    int status() const { return status_; }
    const std::string& code() const { return code_; }

private:
    int status_;
    std::string code_;
};

struct CartPricing {
    PricingBuckets buckets;
    nlohmann::ordered_json linePrices;
    std::vector<SaleServiceRedemption> serviceRedemptions;
    std::vector<pricing::RedeemedPrice> redeemedPrices;
    CommissionInputs commission;
    // One answer per new service line that redeems a certificate: {"serviceIndex", "code",
    // "voucherId", "name", "redemptionValue", "error"}; a refused certificate leaves its line priced.
    nlohmann::ordered_json redemptions = nlohmann::ordered_json::array();
};

// The `lines` object of a quote body. A new service line that redeems a gift certificate is checked
// by the certificate service: accepted, it is priced as the redeemed line it becomes (nothing to pay,
// its price before kept); refused, it keeps its price; either way the answer is in `redemptions`.
// Throws CartLineRefusal, PermissionDeniedException, or HttpError 400 with the member's path for a
// member of the wrong type.
CartPricing bucketsFromRequest(db::AppDatabase& db, ActionTokenService& tokens, TicketVoucherService& vouchers,
                               const HttpRequest& request, const JsonBody& lines);

} // namespace glimmerpad::network

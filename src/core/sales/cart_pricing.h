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

// A number, finite and at least 0.
bool isValidLinePrice(const nlohmann::json& value);
bool isValidLinePrice(double value);

// The price of a line: a sent price when valid and the line is open-priced or its override was
// approved; without one the catalogue price of a closed-priced line; otherwise none.
std::optional<double> resolveLinePrice(std::optional<double> price, bool approved, bool openPriced,
                                       double cataloguePrice);

// The price of a new line of a catalogue item. An open-priced item takes the custom price, else the
// sent one, without any permission; a closed-priced item with a valid custom price needs
// `overridePrice` (PermissionDeniedException otherwise); without one it takes the catalogue price,
// whatever the device sent. None: no acceptable price.
std::optional<double> newLinePrice(const HttpRequest& request, ActionTokenService& tokens,
                                   std::optional<double> customPrice, const std::string& priceType,
                                   std::optional<double> sentPrice, double cataloguePrice);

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
};

// The `lines` object of a quote body. Throws CartLineRefusal, PermissionDeniedException, or HttpError
// 400 with the member's path for a member of the wrong type.
CartPricing bucketsFromRequest(db::AppDatabase& db, ActionTokenService& tokens, const HttpRequest& request,
                               const JsonBody& lines);

} // namespace glimmerpad::network

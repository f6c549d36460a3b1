#pragma once

#include "core/pricing/checkout_pricing.h"
#include "core/pricing/pricing_refusal.h"

#include <cstdint>

namespace glimmerpad::pricing {

struct PointsRedemption {
    std::int64_t points = 0;
    Money value;
    bool operator==(const PointsRedemption&) const = default;
};

// The points a checkout books, given the quote it priced for this very request: exactly the quote's
// `appliedRedeemPoints`. A request for more points than the quote allows, or for fewer than the store's
// minimum, is refused 409 "insufficient_points" instead of being quietly cut, so the quote the cashier
// saw and the checkout never disagree. No points asked (below 1) books nothing.
PricingResult<PointsRedemption> checkoutPointsRedemption(std::int64_t requestedPoints, const CheckoutQuote& quote);

} // namespace glimmerpad::pricing

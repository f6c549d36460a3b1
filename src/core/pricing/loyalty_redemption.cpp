/*
 * Grants a points request only when it equals the points the quote applied, and returns the
 * quote's own value instead of computing it again.
 */
#include "core/pricing/loyalty_redemption.h"

namespace glimmerpad::pricing {

PricingResult<PointsRedemption> checkoutPointsRedemption(std::int64_t requestedPoints, const CheckoutQuote& quote) {
    if (requestedPoints < 1) {
        return PointsRedemption{};
    }
    if (requestedPoints != quote.appliedRedeemPoints) {
        return PricingRefusal{409, "insufficient_points"};
    }
    return PointsRedemption{quote.appliedRedeemPoints, quote.pointsValue};
}

} // namespace glimmerpad::pricing

/*
 * Works out the commission figures of service and product lines from the store's settings and the
 * line's discount share. The product snapshot takes its amount from productLineCommissionCents, so
 * a caller using that function directly gets the same result for the same type, rate and discount.
 */
#include "core/pricing/commission_discount.h"

#include "core/pricing/commission_calc.h"

namespace glimmerpad::pricing {

std::optional<Money> serviceCommissionDiscount(bool commissionOnDiscounted, std::optional<Money> discountShare) {
    if (commissionOnDiscounted && discountShare && discountShare->isPositive()) {
        return discountShare;
    }
    return std::nullopt;
}

std::int64_t productLineCommissionCents(std::string_view productCommissionType, Money flat, double rate,
                                        Money unitPrice, std::int64_t quantity, Money discount) {
    if (productCommissionType == "flat") {
        return flatCommissionCents(flat.cents(), quantity);
    }
    // The discount comes off the whole line, not each unit: three units at 10.00 less 3.00 at a
    // rate of 0.1 earn 270 cents.
    return percentCommissionCents((unitPrice.times(quantity) - discount).cents(), fractionToPpm(rate));
}

ProductCommissionSnapshot productCommissionSnapshot(bool commissionOnDiscounted, std::string_view productCommissionType,
                                                    Money productCommissionFlat, double productCommissionRate,
                                                    Money unitPrice, std::int64_t quantity,
                                                    std::optional<Money> discountShare) {
    ProductCommissionSnapshot snapshot;
    if (productCommissionType == "flat") {
        snapshot.commissionType = "flat";
        snapshot.commissionFlat = productCommissionFlat;
        // The rate and discount are placeholders here, since the flat branch reads neither.
        snapshot.commissionAmount = Money::fromCents(
            productLineCommissionCents("flat", productCommissionFlat, 0, unitPrice, quantity, Money()));
        return snapshot;
    }
    const Money discount = commissionOnDiscounted ? discountShare.value_or(Money()) : Money();
    // Any type other than "flat" is recorded as "percent", matching the formula that is applied to
    // it.
    snapshot.commissionType = "percent";
    snapshot.commissionRate = productCommissionRate;
    if (discount.isPositive()) {
        snapshot.commissionDiscount = discount;
    }
    snapshot.commissionAmount = Money::fromCents(
        productLineCommissionCents("percent", Money(), productCommissionRate, unitPrice, quantity, discount));
    return snapshot;
}

} // namespace glimmerpad::pricing

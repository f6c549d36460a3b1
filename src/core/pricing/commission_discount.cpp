#include "core/pricing/commission_discount.h"

#include "core/pricing/commission_calc.h"
#include "core/pricing/money_rounding.h"
#include "core/utils/cents_math.h"

#include <stdexcept>

namespace glimmerpad::pricing {

std::optional<double> serviceCommissionDiscount(bool commissionOnDiscounted, std::optional<double> discountShare) {
    if (commissionOnDiscounted && discountShare && *discountShare > 0) {
        return discountShare;
    }
    return std::nullopt;
}

std::int64_t productLineCommissionCents(std::string_view productCommissionType, double flat, double rate,
                                        double unitPrice, std::int64_t quantity, double discount) {
    if (productCommissionType == "flat") {
        return flatCommissionCents(cents(flat), quantity);
    }
    std::int64_t gross = 0;
    if (__builtin_mul_overflow(quantity, cents(unitPrice), &gross)) {
        throw std::overflow_error("productLineCommissionCents: amount out of range");
    }
    return percentCommissionCents(gross - cents(discount), fractionToPpm(rate));
}

ProductCommissionSnapshot productCommissionSnapshot(bool commissionOnDiscounted, std::string_view productCommissionType,
                                                    double productCommissionFlat, double productCommissionRate,
                                                    double unitPrice, std::int64_t quantity,
                                                    std::optional<double> discountShare) {
    ProductCommissionSnapshot snapshot;
    if (productCommissionType == "flat") {
        snapshot.commissionType = "flat";
        snapshot.commissionFlat = productCommissionFlat;
        snapshot.commissionAmount =
            dollars(productLineCommissionCents("flat", productCommissionFlat, 0, unitPrice, quantity, 0));
        return snapshot;
    }
    const double discount = commissionOnDiscounted ? discountShare.value_or(0.0) : 0.0;
    snapshot.commissionType = "percent";
    snapshot.commissionRate = productCommissionRate;
    if (discount > 0) {
        snapshot.commissionDiscount = discount;
    }
    snapshot.commissionAmount =
        dollars(productLineCommissionCents("percent", 0, productCommissionRate, unitPrice, quantity, discount));
    return snapshot;
}

} // namespace glimmerpad::pricing

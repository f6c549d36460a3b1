#include "core/pricing/package_clawback.h"

#include "core/pricing/money_rounding.h"
#include "core/utils/cents_math.h"

#include <algorithm>
#include <cmath>

namespace glimmerpad::pricing {

double packageClawbackFor(bool sellerActive, double saleCommission, double paidAmount, double refundAmount) {
    if (!sellerActive) {
        return 0.0;
    }
    const std::int64_t paid = cents(paidAmount);
    if (paid <= 0) {
        return 0.0;
    }
    const double refund = std::isnan(refundAmount) ? 0.0 : std::clamp(refundAmount, 0.0, dollars(paid));
    return dollars(utils::mulDivCents(cents(saleCommission), cents(refund), paid));
}

bool packageRefundExceedsPaid(double refundAmount, double paidAmount) {
    return cents(paidAmount) + 1 < cents(refundAmount);
}

bool isValidPackageRefundAmount(double amount) {
    return std::isfinite(amount) && amount >= 0 && amount <= 1'000'000'000.0;
}

} // namespace glimmerpad::pricing

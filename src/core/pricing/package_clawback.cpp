/*
 * Works out the commission taken back on a package refund and checks refund amounts.
 */
#include "core/pricing/package_clawback.h"

#include <cmath>

namespace glimmerpad::pricing {

Money packageClawbackFor(bool sellerActive, Money saleCommission, Money paidAmount, Money refundAmount) {
    if (!sellerActive || !paidAmount.isPositive()) {
        return Money::zero();
    }
    // Clamping bounds the proportion at the whole: with 200.00 paid, a refund of 250.00 counts as
    // 200.00 and claws back the full commission.
    const Money refund = max(Money::zero(), min(refundAmount, paidAmount));
    return saleCommission.mulDiv(refund.cents(), paidAmount.cents());
}

bool packageRefundExceedsPaid(Money refundAmount, Money paidAmount) {
    return refundAmount > paidAmount + Money::fromCents(1);
}

bool isValidPackageRefundAmount(double amount) {
    return std::isfinite(amount) && amount >= 0 && amount <= 1'000'000'000.0;
}

} // namespace glimmerpad::pricing

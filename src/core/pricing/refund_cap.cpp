/*
 * Figures what can still be refunded on a ticket. ticketRefundCap builds the upper limit with the
 * help of packageAdjustmentShare and ticketExchangeCollected, ticketRefundedTotal adds up what
 * went back, and ticketRefundRemainder subtracts such a total from a cap. Separately,
 * returnedUnitsShare uses remainingLineTax to spread a line amount over its units.
 */
#include "core/pricing/refund_cap.h"

#include <algorithm>

namespace glimmerpad::pricing {

Money packageAdjustmentShare(Money cashDiscount, Money packageTax, Money productsSubtotal, Money subtotal,
                             Money surcharge, Money tax, Money taxablePrepaidSubtotal) {
    const Money difference = surcharge - cashDiscount;
    const Money packagePart = taxablePrepaidSubtotal + packageTax;
    if (difference.isZero() || !packagePart.isPositive()) {
        return Money::zero();
    }
    const Money base = subtotal + productsSubtotal + tax + packagePart;
    if (!base.isPositive()) {
        return Money::zero();
    }
    // The min keeps the share within the whole difference even if other parts of the base are
    // negative. A difference of 3.00 with a package part of 20.00 in a base of 100.00 gives 0.60.
    return difference.mulDiv(min(packagePart, base).cents(), base.cents());
}

Money ticketExchangeCollected(const std::vector<Money>& exchangeNets) {
    Money sum;
    for (const Money net : exchangeNets) {
        if (net.isPositive()) {
            sum += net;
        }
    }
    return sum;
}

Money ticketRefundCap(const std::vector<Money>& exchangeNets, const TicketMoney& t, Money taxablePrepaidSubtotal) {
    const Money packageSubtotal = t.packageSubtotal.value_or(Money());
    const Money packageTax = t.packageTax.value_or(Money());
    const Money share = packageSubtotal.isPositive() || packageTax.isPositive()
                            ? packageAdjustmentShare(t.cashDiscount, packageTax, t.productsSubtotal.value_or(Money()),
                                                     t.subtotal, t.surcharge, t.tax, taxablePrepaidSubtotal)
                            : Money::zero();
    // The share carries the sign of surcharge less cash discount. With a 3.00 discount and a share
    // of -0.60, the cap drops by 2.40.
    return t.total - packageSubtotal - packageTax - t.giftCardSubtotal.value_or(Money()) -
           t.pointsValue.value_or(Money()) - t.tip + t.surcharge - t.cashDiscount - share +
           ticketExchangeCollected(exchangeNets);
}

Money ticketRefundedTotal(const std::vector<Money>& exchangeNets, const std::vector<RefundAmount>& refunds) {
    Money sum;
    for (const auto& refund : refunds) {
        if (refund.kind != "reopen" && refund.kind != "package" && refund.kind != "gift_card" &&
            refund.kind != "voucher") {
            sum += refund.amount;
        }
    }
    for (const Money net : exchangeNets) {
        if (net.isNegative()) {
            // The net is negative, so subtracting it adds: -5.00 counts as 5.00 refunded. Positive
            // nets raise the cap instead.
            sum -= net;
        }
    }
    return sum;
}

Money ticketRefundRemainder(Money cap, Money refunded) {
    return max(cap - refunded, Money::zero());
}

Money remainingLineTax(std::int64_t quantity, std::int64_t remaining, Money lineAmount) {
    if (quantity < 1) {
        return Money::zero();
    }
    return lineAmount.mulDiv(std::clamp<std::int64_t>(remaining, 0, quantity), quantity);
}

Money returnedUnitsShare(std::int64_t quantity, std::int64_t returnedBefore, std::int64_t returnedNow,
                         Money lineAmount) {
    // Subtracting two rounded remainders makes successive returns add up: 1.00 over three units
    // returned singly gives 0.33, 0.34 and 0.33.
    return remainingLineTax(quantity, quantity - returnedBefore, lineAmount) -
           remainingLineTax(quantity, quantity - returnedBefore - returnedNow, lineAmount);
}

} // namespace glimmerpad::pricing

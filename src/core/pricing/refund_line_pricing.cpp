#include "core/pricing/refund_line_pricing.h"

#include "core/pricing/money_rounding.h"
#include "core/pricing/refund_cap.h"
#include "core/utils/cents_math.h"

#include <algorithm>
#include <stdexcept>

namespace glimmerpad::pricing {

using utils::Int128;

namespace {

// Tax of a line without its own: the ticket tax in proportion of the line to the sales base, in dollars
// with the fraction of a cent kept.
double estimatedTax(Money amount, Money salesBase, Money ticketTax) {
    if (salesBase.isPositive() && amount.isPositive()) {
        return std::clamp(static_cast<double>(amount.cents()) / static_cast<double>(salesBase.cents()), 0.0, 1.0) *
               ticketTax.dollars();
    }
    return 0.0;
}

Int128 checkedProduct(Int128 a, Int128 b) {
    Int128 out = 0;
    if (__builtin_mul_overflow(a, b, &out)) {
        throw std::overflow_error("refund adjustment out of range");
    }
    return out;
}

} // namespace

std::int64_t batchAdjustmentCents(std::int64_t refundedCents, std::int64_t untaxedCents, std::int64_t adjustmentCents,
                                  std::int64_t salesBaseCents, std::int64_t taxCents, std::int64_t adjustableBaseCents) {
    const std::int64_t base = adjustableBaseCents;
    if (base <= 0 || adjustmentCents == 0) {
        return 0;
    }
    if (untaxedCents != 0 && salesBaseCents != 0) {
        const Int128 refundedWithTax =
            checkedProduct(refundedCents, salesBaseCents) + checkedProduct(taxCents, untaxedCents);
        return utils::narrowCents(utils::divHalfAwayFromZero(checkedProduct(adjustmentCents, refundedWithTax),
                                                             checkedProduct(base, salesBaseCents)));
    }
    return utils::mulDivCents(adjustmentCents, refundedCents, base);
}

RefundLineMoney refundLineMoney(const std::vector<RefundProductLine>& products,
                                const std::vector<RefundServiceLine>& services, Money adjustableBase, Money salesBase,
                                Money cashDiscount, Money surcharge, Money ticketTax) {
    const std::int64_t s = salesBase.cents();
    std::int64_t refunded = 0;
    std::int64_t untaxed = 0;
    Money amountSum;
    double taxSum = 0; // dollars: estimated taxes keep their fraction of a cent until the sum is rounded
    const auto count = [&](Money amount, double tax, bool storedTax) {
        amountSum += amount;
        taxSum += tax;
        if (!amount.isPositive()) {
            return;
        }
        refunded += amount.cents();
        if (storedTax) {
            refunded += cents(tax);
        } else if (s > 0) {
            untaxed += std::min(amount.cents(), s);
        }
    };
    for (const auto& line : services) {
        const Money amount = line.price - line.discountShare;
        count(amount, line.tax ? line.tax->dollars() : estimatedTax(amount, salesBase, ticketTax), line.tax.has_value());
    }
    for (const auto& line : products) {
        Money amount = Money::fromDollarsChecked(line.unitPrice * static_cast<double>(line.refundQty));
        if (line.lineQty > 0) {
            const bool partial = line.priorReturnedQty > 0 || line.refundQty != line.lineQty;
            amount -= partial ? Money::fromDollarsChecked(returnedUnitsShare(line.lineQty, line.priorReturnedQty,
                                                                             line.refundQty, line.lineDiscount.dollars()))
                              : line.lineDiscount;
        }
        const double tax =
            line.tax ? returnedUnitsShare(line.lineQty, line.priorReturnedQty, line.refundQty, line.tax->dollars())
                     : estimatedTax(amount, salesBase, ticketTax);
        count(amount, tax, line.tax.has_value());
    }
    RefundLineMoney money;
    money.adjustment = Money::fromCents(batchAdjustmentCents(refunded, untaxed, surcharge.cents() - cashDiscount.cents(),
                                                             s, ticketTax.cents(), adjustableBase.cents()));
    money.amount = amountSum;
    money.tax = Money::fromDollarsChecked(taxSum);
    money.total = money.amount + money.tax + money.adjustment;
    return money;
}

Money absorbRefundRemainder(Money computed, Money remainder) {
    if (!remainder.isNegative() && (remainder - computed).abs() <= Money::fromCents(5)) {
        return remainder;
    }
    return computed;
}

} // namespace glimmerpad::pricing

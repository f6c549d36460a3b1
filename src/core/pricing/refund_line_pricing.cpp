/*
 * Prices a refund while holding off rounding. refundLineMoney passes service and product lines
 * through one lambda that collects the net amount, the tax, and the refunded and untaxed cents;
 * batchAdjustmentCents turns those cents into a share of the surcharge or cash discount.
 * absorbRefundRemainder is a separate step that settles a computed refund against what is left.
 */
#include "core/pricing/refund_line_pricing.h"

#include "core/pricing/refund_cap.h"
#include "core/pricing/tax_share_sum.h"
#include "core/utils/cents_math.h"

#include <algorithm>
#include <stdexcept>

namespace glimmerpad::pricing {

using utils::Int128;

namespace {

Int128 checkedProduct(Int128 a, Int128 b) {
    Int128 out = 0;
    // The adjustment is multiplied by a figure that is itself a product of cents, which can exceed
    // even 128 bits; throwing prevents a wrapped amount.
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
    // Using base × salesBase as the denominator avoids rounding the estimated tax first. With R
    // and U 1000, tax 800, sales base 10000, adjustable base 10800 and adjustment 300, the refund
    // counts as 1080 and carries 30.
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
    // Estimated taxes keep their fraction of a cent until the sum is rounded.
    TaxShareSum taxSum(salesBase, ticketTax);
    const auto count = [&](Money amount, std::optional<Money> storedTax) {
        amountSum += amount;
        if (storedTax)
            taxSum.addOwn(*storedTax);
        else if (amount.isPositive())
            taxSum.addShareOf(amount);
        // Zero and negative amounts still enter the sums above, but carry no adjustment.
        if (!amount.isPositive()) {
            return;
        }
        refunded += amount.cents();
        if (storedTax) {
            refunded += storedTax->cents();
        } else if (s > 0) {
            // The cap keeps the tax estimated for one line within the whole ticket tax.
            untaxed += std::min(amount.cents(), s);
        }
    };
    for (const auto& line : services)
        count(line.price - line.discountShare, line.tax);
    for (const auto& line : products) {
        Money amount = line.unitPrice.times(line.refundQty);
        if (line.lineQty > 0) {
            // After earlier returns the discount must continue from where they stopped, so a full
            // refundQty alone does not make the line whole. One of four untouched units with a
            // 1.00 discount carries 0.25.
            const bool partial = line.priorReturnedQty > 0 || line.refundQty != line.lineQty;
            amount -= partial ? returnedUnitsShare(line.lineQty, line.priorReturnedQty, line.refundQty, line.lineDiscount)
                              : line.lineDiscount;
        }
        // A missing tax must stay nullopt: a stored zero counts as known, while nullopt makes the
        // lambda estimate.
        count(amount, line.tax ? std::optional(returnedUnitsShare(line.lineQty, line.priorReturnedQty, line.refundQty,
                                                                  *line.tax))
                               : std::nullopt);
    }
    RefundLineMoney money;
    money.adjustment = Money::fromCents(batchAdjustmentCents(refunded, untaxed, surcharge.cents() - cashDiscount.cents(),
                                                             s, ticketTax.cents(), adjustableBase.cents()));
    money.amount = amountSum;
    money.tax = taxSum.rounded();
    money.total = money.amount + money.tax + money.adjustment;
    return money;
}

Money absorbRefundRemainder(Money computed, Money remainder) {
    // A computed 20.03 with 20.00 left becomes 20.00; with 19.90 left it stays 20.03. A negative
    // remainder is not taken over.
    if (!remainder.isNegative() && (remainder - computed).abs() <= Money::fromCents(5)) {
        return remainder;
    }
    return computed;
}

} // namespace glimmerpad::pricing

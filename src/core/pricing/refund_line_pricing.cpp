#include "core/pricing/refund_line_pricing.h"

#include "core/pricing/money_rounding.h"
#include "core/pricing/refund_cap.h"
#include "core/utils/cents_math.h"

#include <algorithm>
#include <stdexcept>

namespace glimmerpad::pricing {

using utils::Int128;

namespace {

// Tax of a line without its own: the ticket tax in proportion of the line to the sales base.
double estimatedTax(double amount, double salesBase, double ticketTax) {
    if (cents(salesBase) > 0 && amount > 0) {
        return std::clamp(amount / salesBase, 0.0, 1.0) * ticketTax;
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
                                  std::int64_t salesBaseCents, std::int64_t taxCents, double adjustableBase) {
    const std::int64_t base = cents(adjustableBase);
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
                                const std::vector<RefundServiceLine>& services, double adjustableBase, double salesBase,
                                double cashDiscount, double surcharge, double ticketTax) {
    const std::int64_t s = cents(salesBase);
    std::int64_t refunded = 0;
    std::int64_t untaxed = 0;
    double amountSum = 0;
    double taxSum = 0;
    const auto count = [&](double amount, double tax, bool storedTax) {
        amountSum += amount;
        taxSum += tax;
        if (!(amount > 0)) {
            return;
        }
        refunded += cents(amount);
        if (storedTax) {
            refunded += cents(tax);
        } else if (s > 0) {
            untaxed += std::min(cents(amount), s);
        }
    };
    for (const auto& line : services) {
        const double amount = round2(line.price - line.discountShare);
        count(amount, line.tax ? *line.tax : estimatedTax(amount, salesBase, ticketTax), line.tax.has_value());
    }
    for (const auto& line : products) {
        double amount = round2(line.unitPrice * static_cast<double>(line.refundQty));
        if (line.lineQty > 0) {
            const bool partial = line.priorReturnedQty > 0 || line.refundQty != line.lineQty;
            amount -= partial
                          ? returnedUnitsShare(line.lineQty, line.priorReturnedQty, line.refundQty, line.lineDiscount)
                          : line.lineDiscount;
        }
        amount = round2(amount);
        const double tax = line.tax ? returnedUnitsShare(line.lineQty, line.priorReturnedQty, line.refundQty, *line.tax)
                                    : estimatedTax(amount, salesBase, ticketTax);
        count(amount, tax, line.tax.has_value());
    }
    RefundLineMoney money;
    money.adjustment = dollars(batchAdjustmentCents(refunded, untaxed, cents(surcharge) - cents(cashDiscount), s,
                                                    cents(ticketTax), adjustableBase));
    money.amount = round2(amountSum);
    money.tax = round2(taxSum);
    money.total = round2(amountSum + taxSum + money.adjustment);
    return money;
}

Money absorbRefundRemainder(Money computed, Money remainder) {
    if (!remainder.isNegative() && (remainder - computed).abs() <= Money::fromCents(5)) {
        return remainder;
    }
    return computed;
}

} // namespace glimmerpad::pricing

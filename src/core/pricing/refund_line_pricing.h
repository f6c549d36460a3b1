#pragma once

// How much money a refund of given lines carries: the lines net of their discount, their tax, and the
// part of the ticket's surcharge or cash discount that goes with them.

#include "core/utils/money.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::pricing {

struct RefundServiceLine {
    Money discountShare;
    Money price;
    std::optional<Money> tax; // the line's own stored tax
};

struct RefundProductLine {
    Money lineDiscount; // the discount share of the whole line
    std::int64_t lineQty = 0;
    std::int64_t priorReturnedQty = 0; // units refunded or exchanged before
    std::int64_t refundQty = 0;        // units refunded now
    std::optional<Money> tax;          // the line's own stored tax
    Money unitPrice;                   // as stored
};

struct RefundLineMoney {
    Money adjustment; // + surcharge or − cash discount carried by the refund
    Money amount;
    Money tax;
    Money total; // amount + tax + adjustment
    bool operator==(const RefundLineMoney&) const = default;
};

// `adjustableBase`, `cashDiscount` and `surcharge` are the ticket's current ones (after earlier refunds
// and returns); `salesBase` is its `subtotal` + `productsSubtotal`. Lines without a stored tax are given
// the ticket tax in proportion to the sales base; those estimates are fractions of a cent, summed
// exactly with the stored taxes and rounded once.
RefundLineMoney refundLineMoney(const std::vector<RefundProductLine>& products,
                                const std::vector<RefundServiceLine>& services, Money adjustableBase, Money salesBase,
                                Money cashDiscount, Money surcharge, Money ticketTax);

// The adjustment that goes with refunded cents R (plus the estimated tax X × U / S of the untaxed cents U),
// in proportion to the adjustable base. 0 without a base or an adjustment.
std::int64_t batchAdjustmentCents(std::int64_t refundedCents, std::int64_t untaxedCents, std::int64_t adjustmentCents,
                                  std::int64_t salesBaseCents, std::int64_t taxCents, std::int64_t adjustableBaseCents);

// A refund of everything that is left absorbs up to five cents of rounding difference: the remainder
// when it is within five cents of the computed refund, else the computed refund.
Money absorbRefundRemainder(Money computed, Money remainder);

} // namespace glimmerpad::pricing

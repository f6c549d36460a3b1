#pragma once

// The tax of lines summed exactly and rounded once. A line with a tax of its own adds that tax, in
// whole cents; a line without one adds its price share of the ticket's tax (price ÷ base, within 0
// and 1, of the tax), which is a fraction of a cent. The sum is kept over the base as its
// denominator, so that shares that add up to half a cent round the same whatever their order.

#include "core/utils/cents_math.h"
#include "core/utils/money.h"

#include <algorithm>
#include <cstdint>

namespace glimmerpad::pricing {

class TaxShareSum {
public:
    // `base`: the price total the ticket's tax was figured on; shares exist only while it is positive.
    TaxShareSum(Money base, Money ticketTax)
        : base_(base.isPositive() ? base.cents() : 1), shareable_(base.isPositive()), ticketTax_(ticketTax) {}

    bool shareable() const { return shareable_; }
    void addOwn(Money tax) { sum_ += static_cast<utils::Int128>(tax.cents()) * base_; }
    void addShareOf(Money price) { sum_ += shareNumerator(price); }
    // One line's share on its own, rounded half away from zero.
    Money shareOf(Money price) const { return Money::fromCents(roundedOver(shareNumerator(price))); }
    // The sum, rounded half away from zero to whole cents.
    Money rounded() const { return Money::fromCents(roundedOver(sum_)); }

private:
    utils::Int128 shareNumerator(Money price) const {
        if (!shareable_)
            return 0;
        const std::int64_t part = std::clamp<std::int64_t>(price.cents(), 0, base_);
        return static_cast<utils::Int128>(part) * ticketTax_.cents();
    }
    std::int64_t roundedOver(utils::Int128 numerator) const {
        return utils::narrowCents(utils::divHalfAwayFromZero(numerator, base_));
    }

    std::int64_t base_;
    bool shareable_;
    Money ticketTax_;
    utils::Int128 sum_ = 0;
};

} // namespace glimmerpad::pricing

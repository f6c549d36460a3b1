/*
 * Multiplies cents by a rate in integer arithmetic, with the rate first fixed to millionths.
 */
#include "core/utils/money_cents.h"

#include "core/utils/cents_math.h"

#include <cmath>
#include <stdexcept>

namespace glimmerpad::utils {

Money amountAtRate(Money amount, double rate) {
    const std::int64_t a = amount.cents();
    if (!std::isfinite(rate)) {
        throw std::invalid_argument("amountAtRate: rate is not a finite number");
    }
    const double r = std::round(rate * 1'000'000.0);
    if (r >= 9223372036854775808.0 || r < -9223372036854775808.0) {
        throw std::invalid_argument("amountAtRate: rate out of range");
    }
    // The 128-bit product of two 64-bit factors cannot overflow.
    const Int128 p = static_cast<Int128>(a) * static_cast<std::int64_t>(r);
    const Int128 magnitude = p < 0 ? -p : p;
    // Half a cent rounds away from zero: 50 cents at 0.05 is 2,500,000, which gives 3, and -50
    // gives -3.
    Int128 q = (magnitude + 500'000) / 1'000'000;
    if (p < 0) {
        q = -q;
    }
    return Money::fromCents(narrowCents(q));
}

} // namespace glimmerpad::utils

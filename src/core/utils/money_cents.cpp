#include "core/utils/money_cents.h"

#include "core/utils/cents_math.h"

#include <cmath>
#include <stdexcept>

namespace glimmerpad::utils {

std::int64_t dollarsToCents(double dollars) {
    if (!std::isfinite(dollars)) {
        throw std::invalid_argument("dollarsToCents: amount is not a finite number");
    }
    const double scaled = std::round(dollars * 100.0); // std::round rounds half away from zero
    // 2^63 is exactly representable; anything at or beyond it does not fit in 64-bit cents.
    if (scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0) {
        throw std::invalid_argument("dollarsToCents: amount out of range");
    }
    return static_cast<std::int64_t>(scaled);
}

double amountAtRate(double amount, double rate) {
    return amountAtRate(Money::fromCents(dollarsToCents(amount)), rate).dollars();
}

Money amountAtRate(Money amount, double rate) {
    const std::int64_t a = amount.cents();
    if (!std::isfinite(rate)) {
        throw std::invalid_argument("amountAtRate: rate is not a finite number");
    }
    const double r = std::round(rate * 1'000'000.0);
    if (r >= 9223372036854775808.0 || r < -9223372036854775808.0) {
        throw std::invalid_argument("amountAtRate: rate out of range");
    }
    const Int128 p = static_cast<Int128>(a) * static_cast<std::int64_t>(r);
    const Int128 magnitude = p < 0 ? -p : p;
    Int128 q = (magnitude + 500'000) / 1'000'000;
    if (p < 0) {
        q = -q;
    }
    return Money::fromCents(narrowCents(q));
}

} // namespace glimmerpad::utils

#pragma once

#include <cstdint>
#include <stdexcept>

namespace glimmerpad::utils {

// Wide enough for the product of two 64-bit amounts, so money products never overflow silently.
using Int128 = __int128;

// n / d rounded half away from zero. The divisor must not be 0.
inline Int128 divHalfAwayFromZero(Int128 n, Int128 d) {
    if (d == 0) {
        throw std::domain_error("integer division by zero");
    }
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const Int128 magnitude = n < 0 ? -n : n;
    const Int128 q = (2 * magnitude + d) / (2 * d);
    return n < 0 ? -q : q;
}

// Narrows an exact intermediate back to cents; a result outside 64 bits is a programming error.
inline std::int64_t narrowCents(Int128 v) {
    if (v > INT64_MAX || v < INT64_MIN) {
        throw std::overflow_error("amount out of range");
    }
    return static_cast<std::int64_t>(v);
}

// a × b ÷ c computed exactly and rounded half away from zero.
inline std::int64_t mulDivCents(std::int64_t a, std::int64_t b, std::int64_t c) {
    return narrowCents(divHalfAwayFromZero(static_cast<Int128>(a) * b, c));
}

} // namespace glimmerpad::utils

#pragma once

#include <cstdint>
#include <stdexcept>

namespace glimmerpad::utils {

// Wide enough for the product of two 64-bit amounts, so money products never overflow silently.
using Int128 = __int128;
using UInt128 = unsigned __int128;

inline constexpr Int128 kInt128Max = static_cast<Int128>(~UInt128{0} >> 1);
inline constexpr Int128 kInt128Min = -kInt128Max - 1;

// n / d rounded half away from zero. The divisor must not be 0.
// Rounded from the quotient and remainder of the magnitudes: doubling the dividend first would
// overflow once it passes 2^126, and negating the most negative value would overflow too.
inline Int128 divHalfAwayFromZero(Int128 n, Int128 d) {
    if (d == 0) {
        throw std::domain_error("integer division by zero");
    }
    const bool negative = (n < 0) != (d < 0);
    const UInt128 mn = n < 0 ? UInt128{0} - static_cast<UInt128>(n) : static_cast<UInt128>(n);
    const UInt128 md = d < 0 ? UInt128{0} - static_cast<UInt128>(d) : static_cast<UInt128>(d);
    UInt128 q = mn / md;
    const UInt128 r = mn % md;
    if (r >= md - r) { // the remainder is at least half the divisor
        ++q;
    }
    const UInt128 limit = static_cast<UInt128>(kInt128Max) + (negative ? 1 : 0);
    if (q > limit) {
        throw std::overflow_error("quotient out of range");
    }
    return negative ? static_cast<Int128>(UInt128{0} - q) : static_cast<Int128>(q);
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

#pragma once

// The two roundings every money rule here shares. Dollars are doubles at the edges (the columns and
// the JSON hold dollars); the figuring is done in integer cents.

#include "core/utils/money_cents.h"

#include <cmath>
#include <cstdint>

namespace glimmerpad::pricing {

// Whole cents of a dollar amount: the double product × 100 rounded half away from zero.
inline std::int64_t cents(double dollars) {
    return utils::dollarsToCents(dollars);
}

// Cents back to dollars.
inline double dollars(std::int64_t cents) {
    return static_cast<double>(cents) / 100.0;
}

// A dollar amount rounded to whole cents, as a double again.
inline double round2(double dollarsAmount) {
    return dollars(cents(dollarsAmount));
}

} // namespace glimmerpad::pricing

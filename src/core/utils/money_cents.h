#pragma once

// Dollars to cents and a rate applied to money: the arithmetic the rules share, free of any text.

#include "core/utils/money.h"

#include <cstdint>

namespace glimmerpad::utils {

// Dollars × 100 in double precision, rounded half away from zero (1.005 gives 100: the product is just
// under 100.5). Throws std::invalid_argument for a value that is not finite or does not fit in cents.
std::int64_t dollarsToCents(double dollars);

// The one way a rate is applied to money: exact to the cent, rate fixed to six decimals.
double amountAtRate(double amount, double rate);
Money amountAtRate(Money amount, double rate);

} // namespace glimmerpad::utils

#pragma once

// A rate applied to money: the arithmetic the rules share, free of any text. Dollars become cents only
// through Money::fromDollarsChecked.

#include "core/utils/money.h"

#include <cstdint>

namespace glimmerpad::utils {

// The one way a rate is applied to money: exact to the cent, rate fixed to six decimals.
Money amountAtRate(Money amount, double rate);

} // namespace glimmerpad::utils

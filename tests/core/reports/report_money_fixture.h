#pragma once

// Amounts in the report tests: dollars as a column holds them, cents as a figure publishes them.

#include "core/reports/fine_money.h"

namespace glimmerpad::reports {

inline FineMoney fineDollars(double dollars) {
    return FineMoney::fromDollarsChecked(dollars);
}
inline Money centsOf(std::int64_t cents) {
    return Money::fromCents(cents);
}

} // namespace glimmerpad::reports

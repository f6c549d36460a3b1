#pragma once

// Money in tests: amounts written as the dollars of the worked examples, and readable failures.

#include "core/utils/money.h"

#include <ostream>
#include <vector>

namespace glimmerpad {

inline void PrintTo(Money m, std::ostream* os) {
    *os << m.dollars() << " (" << m.cents() << " cents)";
}

namespace test {

inline Money usd(double dollars) {
    return Money::fromDollarsChecked(dollars);
}

inline std::vector<Money> usd(std::initializer_list<double> dollars) {
    std::vector<Money> out;
    for (double d : dollars)
        out.push_back(usd(d));
    return out;
}

inline std::vector<Money> usd(const std::vector<double>& dollars) {
    std::vector<Money> out;
    for (double d : dollars)
        out.push_back(usd(d));
    return out;
}

} // namespace test
} // namespace glimmerpad

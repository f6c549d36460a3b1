#pragma once

// Decimal texts of an import read exactly, digit by digit, never through a double: "12.345" is
// 1234.5 cents, which rounds to 1235.

#include <cstdint>
#include <optional>
#include <string_view>

namespace glimmerpad::dataimport {

struct DecimalCents {
    bool negative = false;     // a minus sign before a value that is not zero
    std::int64_t truncated = 0; // whole cents of the magnitude
    std::int64_t rounded = 0;   // cents of the magnitude, halves away from zero
    bool beyondCents = false;   // the magnitude has a non-zero digit past the cents
};

// Surrounding white space, a sign, digits with at most one point, an exponent ("1.5e2"); none for
// anything else and for magnitudes of a hundred trillion dollars or more.
std::optional<DecimalCents> parseDecimalCents(std::string_view text);

} // namespace glimmerpad::dataimport

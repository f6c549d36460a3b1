/*
 * Reads a decimal text into whole cents by working on its digits, so no binary fraction can
 * disturb the rounding. One pass strips white space, collects the digits and tracks where the
 * point stands; an exponent only shifts that position. The cents are then cut from the digit
 * string, and the first digit left over decides the rounding. The sign is kept apart, so both
 * amounts are magnitudes.
 */
#include "core/data_import/import_decimal.h"

#include <string>

namespace glimmerpad::dataimport {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<DecimalCents> parseDecimalCents(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The digits as one integer D and where the point stands in them: value = D × 10^(point − |D|).
    std::string digits;
    long point = 0;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            digits.push_back(c);
            if (!seenPoint)
                ++point;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (digits.empty())
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        if (i >= text.size() || !isDigit(text[i]))
            return std::nullopt;
        long exponent = 0;
        // Growth stops once the value is past 100000, so the exponent peaks at 1000009 and a long
        // run of digits cannot overflow it.
        for (; i < text.size() && isDigit(text[i]); ++i)
            exponent = exponent > 100000 ? exponent : exponent * 10 + (text[i] - '0');
        point += negativeExponent ? -exponent : exponent;
    }
    if (i != text.size())
        return std::nullopt;
    // Each leading zero dropped moves the point with it: "0.005" goes from 0005 with point 1 to 5
    // with point -2, so centsDigits is 0 and the 5 rounds up to 1 cent.
    std::size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0') {
        ++lead;
        --point;
    }
    digits.erase(0, lead);
    DecimalCents out;
    if (digits.empty())
        return out; // zero, whatever its sign
    out.negative = negative;
    const long centsDigits = point + 2; // digits of D that make whole cents
    // Sixteen digits stay below 10^16, well inside int64. "1.5e2" needs 5 digits, so the loop pads
    // 15 with zeros to 15000.
    if (centsDigits > 16)
        return std::nullopt;
    for (long k = 0; k < centsDigits; ++k)
        out.truncated = out.truncated * 10 + (k < static_cast<long>(digits.size()) ? digits[k] - '0' : 0);
    const long from = centsDigits < 0 ? 0 : centsDigits;
    for (long k = from; k < static_cast<long>(digits.size()); ++k)
        if (digits[k] != '0')
            out.beyondCents = true;
    // A negative centsDigits puts the first digit below a tenth of a cent: 0.0009 rounds to 0
    // although beyondCents is set.
    const bool half = centsDigits >= 0 && centsDigits < static_cast<long>(digits.size()) && digits[centsDigits] >= '5';
    out.rounded = out.truncated + (half ? 1 : 0);
    return out;
}

} // namespace glimmerpad::dataimport

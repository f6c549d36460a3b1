/*
 * Takes the part of a discount that falls on these lines, spreads it over them by amount, and puts
 * the rounding remainder on the largest line.
 */
#include "core/utils/commission_discount_alloc.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace glimmerpad::utils {

namespace {

double roundHalfAway(double v) {
    if (!std::isfinite(v)) {
        throw std::invalid_argument("legacyAllocateCommissionDiscount: amount is not a finite number");
    }
    return std::round(v);
}

double clampToLine(double share, double line) {
    // Checked before std::clamp, which needs its upper bound to be no lower than 0.
    if (line < 0) {
        throw std::invalid_argument("legacyAllocateCommissionDiscount: negative line amount");
    }
    return std::clamp(share, 0.0, line);
}

} // namespace

std::vector<double> legacyAllocateCommissionDiscount(const std::vector<double>& lines, double discount,
                                                     double otherSubtotal) {
    std::vector<double> shares(lines.size(), 0.0);
    // Written as a negation so that a NaN discount also returns zeros.
    if (lines.empty() || !(discount > 0)) {
        return shares;
    }
    double total = 0;
    for (double line : lines) {
        total += line;
    }
    if (total <= 0) {
        return shares;
    }
    // The lines' part of the discount in whole cents: 10.00 over lines of 30.00 and 30.00
    // elsewhere gives 500.
    const double k = roundHalfAway(discount * total / (otherSubtotal + total) * 100);
    double sum = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        shares[i] = clampToLine(roundHalfAway((k / 100) * lines[i] / total * 100) / 100, lines[i]);
        sum += shares[i];
    }
    // Three lines of 10.00 sharing 10.00 get 3.33 each, which leaves 0.01; the first of the equal
    // lines ends at 3.34.
    const double rest = roundHalfAway((k / 100 - sum) * 100) / 100;
    if (rest == 0) {
        return shares;
    }
    std::size_t largest = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i] > lines[largest]) {
            largest = i;
        }
    }
    shares[largest] = clampToLine(roundHalfAway((shares[largest] + rest) * 100) / 100, lines[largest]);
    return shares;
}

} // namespace glimmerpad::utils

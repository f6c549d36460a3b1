#pragma once

#include <vector>

namespace glimmerpad::utils {

// The older commission discount split, in dollars with two-decimal rounding, for tickets stored without
// per-line discount shares. Throws std::invalid_argument for a negative line once it allocates anything.
std::vector<double> legacyAllocateCommissionDiscount(const std::vector<double>& lines, double discount,
                                                     double otherSubtotal);

} // namespace glimmerpad::utils

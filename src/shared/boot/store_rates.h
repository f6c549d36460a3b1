#pragma once

// The store's rates as last read, for screens that show them beside what the primary charges.

#include "shared/boot/app_context.h"

#include <functional>
#include <optional>
#include <vector>

namespace glimmerpad::boot {

struct StoreRates {
    double serviceTaxRate = 0;
    double productTaxRate = 0;
    // Suggested tips as fractions; none while the store settings are not read yet.
    std::optional<std::vector<double>> tipRates;
};

namespace providers {
// None while the store settings are loading or cannot be read.
inline constexpr Provider<std::function<std::optional<StoreRates>()>> storeRates{"storeRatesProvider"};
} // namespace providers

} // namespace glimmerpad::boot

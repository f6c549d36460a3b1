/*
 * Scans the service lines, then the product lines, and turns false at the first one without a
 * share.
 */
#include "core/sales/stored_discount_share.h"

#include <algorithm>

namespace glimmerpad::network {

bool hasStoredDiscountShares(const std::vector<db::TicketService>& services,
                             const std::vector<db::TicketProduct>& products) {
    // all_of is true for an empty range, so two empty lists must be caught here.
    if (services.empty() && products.empty())
        return false;
    return std::all_of(services.begin(), services.end(), [](const auto& s) { return s.discountShare.has_value(); }) &&
           std::all_of(products.begin(), products.end(), [](const auto& p) { return p.discountShare.has_value(); });
}

} // namespace glimmerpad::network

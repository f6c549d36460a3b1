#pragma once

// The store's membership tiers as read from the database, for the tier rules of core/pricing.

#include "core/pricing/membership_tier.h"

#include <optional>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// Every tier in ascending minimum spend. A failed read gives no tiers (so no tier applies) rather than
// failing the sale.
std::vector<pricing::MembershipTierRow> fetchMembershipTiers(db::AppDatabase& db);

// The tier rate the server accepts for a sale (pricing::verifiedTierDiscountRate); the tiers are read
// only when a rate was asked for a sale with a customer.
std::optional<double> verifiedTierDiscountRate(db::AppDatabase& db, std::optional<double> rateAsked,
                                               std::optional<Money> customerTotalSpend);

} // namespace glimmerpad::network

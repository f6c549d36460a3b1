/*
 * Reads the membership tiers and hands them to the pricing rule that decides the discount rate. A
 * database error ends here as an empty tier list, which the pricing rule receives like any other.
 */
#include "core/sales/membership_tier_lookup.h"

#include "core/database/app_database.h"
#include "core/database/tables/membership_tiers_table.h"
#include "core/network/http/server_errors.h"

#include <QDebug>

namespace glimmerpad::network {

std::vector<pricing::MembershipTierRow> fetchMembershipTiers(db::AppDatabase& db) {
    std::vector<pricing::MembershipTierRow> tiers;
    try {
        for (const auto& row : db.membershipTiers().selectAll("ORDER BY min_spend ASC")) {
            tiers.push_back({row.id, row.name, row.minSpend, row.discountRate, row.colorHex, row.iconName});
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[MembershipTierLookup] reading the tiers failed:"
                           << QString::fromStdString(safeErrorText(e.what()));
        // The read may throw after some rows were added; clearing keeps a partial list from being
        // used.
        tiers.clear();
    }
    return tiers;
}

std::optional<double> verifiedTierDiscountRate(db::AppDatabase& db, std::optional<double> rateAsked,
                                               std::optional<Money> customerTotalSpend) {
    // The pricing rule still gives the answer when an input is missing, just without a query.
    if (!rateAsked || !customerTotalSpend) {
        return pricing::verifiedTierDiscountRate({}, rateAsked, customerTotalSpend);
    }
    return pricing::verifiedTierDiscountRate(fetchMembershipTiers(db), rateAsked, customerTotalSpend);
}

} // namespace glimmerpad::network

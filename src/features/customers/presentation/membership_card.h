#pragma once

#include "features/customers/data/customer_membership_repository.h"

#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace glimmerpad::customers {

// The loyalty settings the tier card reads: earning rate and whether loyalty is on.
struct LoyaltySettings {
    double earnPointsPerDollar = 0;
    bool enabled = false;
};

// The artwork kind of a tier by its name, trimmed and in any case: "bronze", "silver", "gold",
// "platinum", or "other" for the star circle in the tier's own colours.
QString tierArtwork(const QString& tierName);

// What the loyalty tier card shows for one customer over the store's tiers, in the active language:
// the tier the spend reaches (not the one stored on the customer), the bar and its label, the points
// badge while loyalty is on, the ladder when the store has two tiers or more, and the join date in
// English.
QVariantMap loyaltyTierCardView(const CustomerMembershipDto& customer, const std::vector<models::MembershipTierDto>& tiers,
                                const std::optional<LoyaltySettings>& loyalty);

} // namespace glimmerpad::customers

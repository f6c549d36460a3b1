#pragma once

// Package rules shared by the checkout, the package routes and gift certificates: how often a package
// was redeemed in the current day and week, how much of a package's price a refund suggests, and the
// shape a definition needs to be sold as a certificate.

#include "core/database/table_layer.h"
#include "core/utils/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// The package's "redeem" rows since today 00:00 and since Monday 00:00, local time, as (today, week);
// a redemption whose line was given back to the same package does not count, one without a line
// always does.
std::pair<std::int64_t, std::int64_t> countPeriodRedemptions(db::AppDatabase& db, std::int64_t customerPackageId,
                                                             const db::DateTime& now);

// How a suggested refund was reached; its name goes on the wire as the refund basis.
enum class PackageRefundBasis { sessions, value, period, unused, none };
std::string_view packageRefundBasisName(PackageRefundBasis basis);

// What a refund suggestion reads of a package and its use.
struct PackageRefundFacts {
    std::string type;                        // "sessions", "value", "period"
    Money paid;                              // what the package was sold for, without tax
    std::int64_t netRedemptions = 0;         // redemptions less the ones given back
    std::optional<std::int64_t> totalSessions;
    std::optional<std::int64_t> remainingSessions;
    std::optional<Money> faceValue;
    std::optional<Money> remainingValue;
    std::optional<Money> redemptionBase;     // the value of one redemption of a period package
    db::DateTime purchasedAt;
    std::optional<db::DateTime> expiresAt;
};

struct PackageRefundSuggestion {
    PackageRefundBasis basis = PackageRefundBasis::none;
    Money amount;                            // without tax, between 0 and the paid amount
    bool operator==(const PackageRefundSuggestion&) const = default;
};

// The share of the paid amount a refund gives back: the sessions not used of a sessions package, the
// value not spent of a value package, the whole hours left of a used period package (never more
// than the paid amount less its redemptions' value); the whole amount of a period package never used
// or without an end; nothing for anything else.
PackageRefundSuggestion suggestPackageRefund(const PackageRefundFacts& facts, const db::DateTime& now);

// A certificate is one session of one service: type "sessions", exactly one session, a service set.
bool hasCertificateShape(std::optional<std::int64_t> serviceId, std::optional<std::int64_t> totalSessions,
                         std::string_view type);

} // namespace glimmerpad::network

#pragma once

// Package rules shared by the checkout, the package routes and gift certificates: how often a package
// was redeemed in the current day and week, and the shape a definition needs to be sold as a
// certificate.

#include "core/database/table_layer.h"

#include <cstdint>
#include <optional>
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

// A certificate is one session of one service: type "sessions", exactly one session, a service set.
bool hasCertificateShape(std::optional<std::int64_t> serviceId, std::optional<std::int64_t> totalSessions,
                         std::string_view type);

} // namespace glimmerpad::network

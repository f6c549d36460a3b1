#pragma once

// Reads of the resources a booking needs and of the live holds on them, inside the caller's
// transaction on the store thread. A hold is live while its appointment is "scheduled" or
// "checked_in" and its resource is active. The appointment book and the data import read them alike.

#include "core/booking/resource_capacity.h"
#include "core/database/table_layer.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::booking {

// Live holds overlapping [start, end) (touching does not overlap), without those of `excludeApptId`.
std::vector<ResourceBooking> liveResourceBookingsOverlapping(db::AppDatabase& db, const db::DateTime& start,
                                                             const db::DateTime& end,
                                                             std::optional<std::int64_t> excludeApptId = std::nullopt);

// The active resources the services need, each once, in the order of their links; no read without ids.
std::vector<std::int64_t> resourcesRequiredByServices(db::AppDatabase& db, const std::vector<std::int64_t>& serviceIds);

// Each resource's capacity; 1 for a resource without a row.
std::map<std::int64_t, std::int64_t> resourceCapacities(db::AppDatabase& db, const std::vector<std::int64_t>& resourceIds);

} // namespace glimmerpad::booking

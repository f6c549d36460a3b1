#pragma once

// The resources a booking needs and the live holds on them: reads and the one delete of
// appointment_resources rows, inside the caller's transaction. A hold is live while its appointment
// is "scheduled" or "checked_in" and its resource is active.

#include "core/booking/resource_capacity.h"
#include "core/booking/resource_holds.h"
#include "core/database/table_layer.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// The reads shared with the data import.
using booking::liveResourceBookingsOverlapping;
using booking::resourceCapacities;
using booking::resourcesRequiredByServices;

// Deletes the appointments' holds; nothing for no ids.
void releaseResourceBookings(db::AppDatabase& db, const std::vector<std::int64_t>& appointmentIds);

// The distinct resources an appointment holds, in the order its rows come back.
std::vector<std::int64_t> heldResourceIds(db::AppDatabase& db, std::int64_t appointmentId);

// Of the given resources, those that other live appointments already fill over [start, end), in the
// given order; none for no resources (nothing is read) or when none is full.
std::optional<std::vector<std::int64_t>> resourceConflictIds(db::AppDatabase& db, std::int64_t appointmentId,
                                                             const db::DateTime& start, const db::DateTime& end,
                                                             const std::vector<std::int64_t>& resourceIds);

} // namespace glimmerpad::network

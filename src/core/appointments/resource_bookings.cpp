/*
 * Reads and deletes the appointment_resources rows that hold resources for appointments. A
 * conflict check gathers capacities and overlapping live holds, then leaves the verdict to
 * booking::checkResourceConflict. No function here opens a transaction, so a caller whose check
 * and write belong together has to open it.
 */
#include "core/appointments/resource_bookings.h"

#include "core/appointments/appointment_text.h"
#include "core/database/app_database.h"

#include <algorithm>
#include <set>

namespace glimmerpad::network {

void releaseResourceBookings(db::AppDatabase& db, const std::vector<std::int64_t>& appointmentIds) {
    // With no ids apptPlaceholders would give "()", an empty list the condition must not be built
    // from.
    if (appointmentIds.empty())
        return;
    db.execute("DELETE FROM appointment_resources WHERE appointment_id IN " + apptPlaceholders(appointmentIds.size()),
               apptBinds(appointmentIds));
}

std::vector<std::int64_t> heldResourceIds(db::AppDatabase& db, std::int64_t appointmentId) {
    std::vector<std::int64_t> out;
    for (const auto& row : db.select("SELECT resource_id FROM appointment_resources WHERE appointment_id = ?", {appointmentId})) {
        const std::int64_t id = apptInt(row[0]);
        // Keeps the first appearance of each id: rows 4, 2, 4 give 4, 2.
        if (std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
    }
    return out;
}

std::optional<std::vector<std::int64_t>> resourceConflictIds(db::AppDatabase& db, std::int64_t appointmentId,
                                                             const db::DateTime& start, const db::DateTime& end,
                                                             const std::vector<std::int64_t>& resourceIds) {
    if (resourceIds.empty())
        return std::nullopt;
    const auto capacities = resourceCapacities(db, resourceIds);
    // The appointment's own holds are left out, so moving it to an overlapping time does not clash
    // with itself.
    const auto live = liveResourceBookingsOverlapping(db, start, end, appointmentId);
    const auto result = booking::checkResourceConflict(live, start.msSinceEpoch(), end.msSinceEpoch(), resourceIds,
                                                       capacities);
    if (!result.hasConflict)
        return std::nullopt;
    return result.resourceIds;
}

} // namespace glimmerpad::network

#include "core/appointments/resource_bookings.h"

#include "core/appointments/appointment_text.h"
#include "core/database/app_database.h"

#include <algorithm>
#include <set>

namespace glimmerpad::network {

std::vector<booking::ResourceBooking> liveResourceBookingsOverlapping(db::AppDatabase& db, const db::DateTime& start,
                                                                      const db::DateTime& end,
                                                                      std::optional<std::int64_t> excludeApptId) {
    std::string sql = "SELECT ar.resource_id, ar.start_at, ar.end_at FROM appointment_resources ar JOIN appointments a "
                      "ON a.id = ar.appointment_id JOIN resources r ON r.id = ar.resource_id WHERE a.status IN "
                      "('scheduled', 'checked_in') AND r.is_active = 1 AND ar.start_at < ? AND ar.end_at > ?";
    std::vector<db::SqlValue> binds{end.storedSeconds(), start.storedSeconds()};
    if (excludeApptId) {
        sql += " AND ar.appointment_id != ?";
        binds.emplace_back(*excludeApptId);
    }
    std::vector<booking::ResourceBooking> out;
    for (const auto& row : db.select(sql, binds))
        out.push_back({apptInt(row[0]), apptInt(row[1]) * 1000, apptInt(row[2]) * 1000});
    return out;
}

std::vector<std::int64_t> resourcesRequiredByServices(db::AppDatabase& db, const std::vector<std::int64_t>& serviceIds) {
    const std::set<std::int64_t> distinct(serviceIds.begin(), serviceIds.end());
    std::vector<std::int64_t> out;
    if (distinct.empty())
        return out;
    const std::vector<std::int64_t> ids(distinct.begin(), distinct.end());
    for (const auto& row : db.select("SELECT sr.resource_id FROM service_resources sr JOIN resources r ON r.id = "
                                     "sr.resource_id WHERE sr.service_id IN " +
                                         apptPlaceholders(ids.size()) + " AND r.is_active = 1 ORDER BY sr.id",
                                     apptBinds(ids))) {
        const std::int64_t id = apptInt(row[0]);
        if (std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
    }
    return out;
}

void releaseResourceBookings(db::AppDatabase& db, const std::vector<std::int64_t>& appointmentIds) {
    if (appointmentIds.empty())
        return;
    db.execute("DELETE FROM appointment_resources WHERE appointment_id IN " + apptPlaceholders(appointmentIds.size()),
               apptBinds(appointmentIds));
}

std::map<std::int64_t, std::int64_t> resourceCapacities(db::AppDatabase& db, const std::vector<std::int64_t>& resourceIds) {
    std::map<std::int64_t, std::int64_t> out;
    for (const std::int64_t id : resourceIds)
        out[id] = 1;
    if (resourceIds.empty())
        return out;
    for (const auto& row : db.select("SELECT id, capacity FROM resources WHERE id IN " +
                                         apptPlaceholders(resourceIds.size()),
                                     apptBinds(resourceIds)))
        out[apptInt(row[0])] = apptInt(row[1]);
    return out;
}

std::vector<std::int64_t> heldResourceIds(db::AppDatabase& db, std::int64_t appointmentId) {
    std::vector<std::int64_t> out;
    for (const auto& row : db.select("SELECT resource_id FROM appointment_resources WHERE appointment_id = ?", {appointmentId})) {
        const std::int64_t id = apptInt(row[0]);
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
    const auto live = liveResourceBookingsOverlapping(db, start, end, appointmentId);
    const auto result = booking::checkResourceConflict(live, start.msSinceEpoch(), end.msSinceEpoch(), resourceIds,
                                                       capacities);
    if (!result.hasConflict)
        return std::nullopt;
    return result.resourceIds;
}

} // namespace glimmerpad::network

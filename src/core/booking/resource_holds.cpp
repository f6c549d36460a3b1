/*
 * Reads from the database what checkResourceConflict takes as input: the resources behind a list
 * of services, their capacities, and the live holds in a time range. Service ids lead to resource
 * ids, which in turn are the keys for the capacities. The column values read pass through one
 * strict integer conversion, and id lists are bound as parameters, not written into the SQL.
 */
#include "core/booking/resource_holds.h"

#include "core/database/app_database.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>

namespace glimmerpad::booking {

namespace {

// Three ids give "(?, ?, ?)". Both callers return early on an empty list, so "()" never reaches
// the database.
std::string placeholders(std::size_t count) {
    std::string out = "(";
    for (std::size_t i = 0; i < count; ++i)
        out += i == 0 ? "?" : ", ?";
    return out + ")";
}

// A floating-point value is cut toward zero (2.9 gives 2); any other kind throws instead of
// passing for 0.
std::int64_t integerOf(const db::SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    if (const auto* d = std::get_if<double>(&value))
        return static_cast<std::int64_t>(*d);
    throw std::runtime_error("expected an integer column");
}

} // namespace

std::vector<ResourceBooking> liveResourceBookingsOverlapping(db::AppDatabase& db, const db::DateTime& start,
                                                             const db::DateTime& end,
                                                             std::optional<std::int64_t> excludeApptId) {
    std::string sql = "SELECT ar.resource_id, ar.start_at, ar.end_at FROM appointment_resources ar JOIN appointments a "
                      "ON a.id = ar.appointment_id JOIN resources r ON r.id = ar.resource_id WHERE a.status IN "
                      "('scheduled', 'checked_in') AND r.is_active = 1 AND ar.start_at < ? AND ar.end_at > ?";
    // The binds follow the placeholders, so the end comes first: a hold overlaps when it starts
    // before the end and ends after the start.
    std::vector<db::SqlValue> binds{end.storedSeconds(), start.storedSeconds()};
    if (excludeApptId) {
        sql += " AND ar.appointment_id != ?";
        // Bound last because its condition is appended at the end of the SQL.
        binds.emplace_back(*excludeApptId);
    }
    std::vector<ResourceBooking> out;
    // The columns hold seconds while ResourceBooking counts milliseconds, hence the factor 1000.
    for (const auto& row : db.select(sql, binds))
        out.push_back({integerOf(row[0]), integerOf(row[1]) * 1000, integerOf(row[2]) * 1000});
    return out;
}

std::vector<std::int64_t> resourcesRequiredByServices(db::AppDatabase& db, const std::vector<std::int64_t>& serviceIds) {
    // The set drops repeated ids, so each service takes one placeholder.
    const std::set<std::int64_t> distinct(serviceIds.begin(), serviceIds.end());
    std::vector<std::int64_t> out;
    if (distinct.empty())
        return out;
    const std::vector<db::SqlValue> binds(distinct.begin(), distinct.end());
    for (const auto& row : db.select("SELECT sr.resource_id FROM service_resources sr JOIN resources r ON r.id = "
                                     "sr.resource_id WHERE sr.service_id IN " +
                                         placeholders(binds.size()) + " AND r.is_active = 1 ORDER BY sr.id",
                                     binds)) {
        const std::int64_t id = integerOf(row[0]);
        // Two services may link the same resource; keeping its first occurrence preserves the link
        // order.
        if (std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
    }
    return out;
}

std::map<std::int64_t, std::int64_t> resourceCapacities(db::AppDatabase& db, const std::vector<std::int64_t>& resourceIds) {
    std::map<std::int64_t, std::int64_t> out;
    // Filled before the read, so an id without a row keeps 1 while a found row overwrites it.
    for (const std::int64_t id : resourceIds)
        out[id] = 1;
    if (resourceIds.empty())
        return out;
    const std::vector<db::SqlValue> binds(resourceIds.begin(), resourceIds.end());
    for (const auto& row : db.select("SELECT id, capacity FROM resources WHERE id IN " + placeholders(binds.size()), binds))
        out[integerOf(row[0])] = integerOf(row[1]);
    return out;
}

} // namespace glimmerpad::booking

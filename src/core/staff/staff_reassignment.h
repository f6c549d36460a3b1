#pragma once

// The appointment book as the staff routes see it: who else can take a leaving staff member's future
// appointments, and which appointments a planned time off would collide with.
//
// Each appointment occupies its staff over its whole stored span (start to end). That is never
// shorter than the time a staff member's own lines take inside it, so a colleague found free here
// is free for the lines, and a collision is never missed; it may name a colleague busy whom a
// line-by-line timeline would find free.

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// For each line of a staff member on a scheduled appointment that starts after `now`: the active
// colleague who provides services, covers the service's category, works the appointment's whole span
// (schedule, time off) and has no other live appointment then, with the fewest appointments that day
// (the lowest id on a tie), takes the line, and the appointment's version goes up. The lines nobody
// can take stay as they are and are answered, each as {"appointmentId", "appointmentServiceId",
// "serviceId", "customerId", "scheduledAt", "serviceName", "customerName"}, in the order found.
// Inside the caller's transaction.
nlohmann::ordered_json reassignFutureAppointments(db::AppDatabase& db, std::int64_t staffId, const QDateTime& now);

// The staff member's live appointments ("scheduled" or "checked_in", with an end, a line of theirs
// whose guest is still on the booking) that overlap [start, end) in whole minutes since the epoch;
// touching does not overlap.
struct StaffConflict {
    std::int64_t appointmentId = 0;
    std::string customerName;   // the customer's name, "unknown" when the row is gone
    QDateTime scheduledAt;
    QDateTime endAt;
};
std::vector<StaffConflict> staffConflictsInWindow(db::AppDatabase& db, std::int64_t staffId, std::int64_t startMinute,
                                                  std::int64_t endMinute);

// The SQL condition of a line (alias given) whose guest was not removed from the booking.
std::string liveLineCondition(const std::string& alias);

} // namespace glimmerpad::network

#pragma once

// Customers' requests to move an online booking, as they stand against the appointment: the
// pending one, and closing it when the appointment reaches a status that ends it.
//
// Store thread, inside the caller's transaction; database errors reach the caller.

#include "core/database/tables/booking_requests_table.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
struct Appointment;
}

namespace glimmerpad::booking {

// The appointment's pending reschedule request: one tied to it, else a pending request of its online
// booking not tied to any appointment yet (an older request of the same booking).
std::optional<db::BookingRequest> pendingRescheduleFor(db::AppDatabase& db, std::int64_t appointmentId);

// Each appointment's reschedule requests: the pending one (tied to it, else a pending request of its
// online booking not tied yet) and the last one (the pending one, else the tied request made last).
// Appointments with neither are left out; one read for all.
struct RescheduleRequests {
    std::optional<db::BookingRequest> last;
    std::optional<db::BookingRequest> pending;
};
std::map<std::int64_t, RescheduleRequests> rescheduleRequestsOf(db::AppDatabase& db,
                                                                const std::vector<db::Appointment>& appointments);

// When appointments are checked in, completed, cancelled or marked no-shows, their pending
// reschedule requests are superseded and their bells retracted. Check-in and completion queue a
// refusal towards the cloud; a cancellation or no-show queues none and drops the refusals still
// queued for the appointments' earlier requests. Any other status changes nothing.
void closePendingRescheduleOnStatus(db::AppDatabase& db, const std::vector<std::int64_t>& appointmentIds,
                                    const std::string& newStatus);

} // namespace glimmerpad::booking

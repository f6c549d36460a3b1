#pragma once

// Who serves each line of an online booking, and the conflict tests the intake runs before it books
// a time: the per-line windows, a staff member's conflict in a window and staff overlap inside a
// party. Reads only, on the store thread inside the caller's transaction when it holds one;
// database errors reach the caller. Instants are kept as db::DateTime; calendar fields are read in
// local time.

#include "core/appointments/staff_occupancy.h"
#include "core/booking/booking_items.h"
#include "core/database/table_layer.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::online_booking {

using booking::BookingServiceItem;

// One window per line, in line order; no window ends after the booking.
std::vector<network::LineWindow> bookingLineWindows(db::AppDatabase& db, const db::DateTime& start,
                                                    const db::DateTime& end,
                                                    const std::vector<BookingServiceItem>& lines);
// The staff member's lines in other live appointments (their whole length) overlap the window.
bool hasStaffConflict(db::AppDatabase& db, const db::DateTime& start, const db::DateTime& end, std::int64_t staffId,
                      std::optional<std::int64_t> excludeAppointmentId = std::nullopt);
// A party whose timeline gives one staff member two overlapping lines (or runs past a day).
bool bookingPartyStaffOverlap(db::AppDatabase& db, const db::DateTime& start, const db::DateTime& end,
                              const std::vector<BookingServiceItem>& lines);

struct ResolvedLines {
    std::vector<BookingServiceItem> lines;
    bool unresolved = false;
};

// The requested staff member when eligible, else the least loaded eligible colleague (ties: lower
// id), for a window; none when nobody is.
std::optional<std::int64_t> resolveBookingStaff(db::AppDatabase& db, const db::DateTime& start, const db::DateTime& end,
                                                std::int64_t requestedStaffId, std::int64_t serviceId,
                                                const std::set<std::int64_t>& busyStaffIds = {},
                                                std::optional<std::int64_t> excludeAppointmentId = std::nullopt);
// The last resort when nobody is eligible; ignores shifts, time off and conflicts.
std::int64_t resolveBookingStaffFallback(db::AppDatabase& db, const std::set<std::int64_t>& busyStaffIds,
                                         std::int64_t requestedStaffId, std::int64_t serviceId);
// Each line in order; a staff member serving an overlapping line of another guest is busy for it.
// Without the fallback the first unresolved line ends the walk.
ResolvedLines resolveBookingLinesStaff(db::AppDatabase& db, const std::vector<BookingServiceItem>& lines,
                                       const std::vector<network::LineWindow>& windows,
                                       std::optional<std::int64_t> excludeAppointmentId = std::nullopt,
                                       bool fallback = true);

} // namespace glimmerpad::online_booking

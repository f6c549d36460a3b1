#pragma once

// Placeholder guests of party appointments. Spot 0 of a party is the appointment's own customer; the
// other spots are appointment_guests rows. A spot whose person is not a known customer is held by a
// placeholder: a customers row marked is_guest, named "Guest <index + 1>". Placeholders are retired
// (soft-deleted) and restored with their appointments, never removed.
//
// Store thread; no transaction of their own: callers that need atomicity run them inside theirs.
// Database errors reach the caller.

#include "core/database/table_layer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {

class AppDatabase;

// "Guest 1" for guest index 0.
std::string placeholderGuestName(std::int64_t guestIndex);

// Brings back the retired placeholders among the appointment's guests; live rows and deleted real
// customers are left as they are.
void restorePartyPlaceholders(AppDatabase& db, std::int64_t appointmentId);

// Retires the placeholders of these appointments that nothing else refers to.
void retirePartyPlaceholders(AppDatabase& db, const std::vector<std::int64_t>& appointmentIds);

// Retires a live placeholder when no row of any customer-bearing table refers to it; with
// ignoreGuestRowsOf, that appointment's guest rows do not count.
void retireIfUnusedPlaceholder(AppDatabase& db, std::int64_t customerId,
                               std::optional<std::int64_t> ignoreGuestRowsOf = std::nullopt);

// Before a customer is deleted: the parties the customer booked that are still to come (scheduled
// strictly after `after`) get a new placeholder as their own customer, and the spots the customer
// holds in other parties pass to new placeholders. The customer's contact details are erased from
// the linked online booking requests, and no package redemption stays planned on a handed-over spot.
void handOverPartySpots(AppDatabase& db, std::int64_t customerId, const std::string& deviceId, DateTime after);

} // namespace glimmerpad::db

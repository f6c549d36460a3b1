#pragma once

// Rewrites of rows that older files already hold, run by upgrade steps (and, for the note conversion
// and the surcharge split, by the cloud restore). Each tests for the repaired state first, so running
// it again changes nothing.

#include "core/utils/money.h"

#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::db::upgrade {

// Rewrites each customer's phone to its normal form (digits only, a leading 1 of eleven digits
// dropped, NULL when no digit is left), touching no other column.
void normalizeExistingCustomerPhones(AppDatabase& db);

// Turns the legacy free-text customers.notes into a customer_notes row for every customer that has no
// note row yet. Returns the number of notes created; 0 when the legacy column is gone.
int convertLegacyCustomerNotes(AppDatabase& db);

struct LegSplit {
    Money adjustment;
    Money amount;
};
// Splits a ticket's surcharge over its payment legs in proportion to their amounts; the largest leg
// takes the rounding rest. Nothing when there are no legs or they do not sum above 0.
std::optional<std::vector<LegSplit>> backfillTicketSurchargeAcrossLegs(const std::vector<Money>& legs,
                                                                        Money surcharge);
// Spreads the surcharge of every ticket that has one over its payments, unless the payments'
// adjustments already add up to it. A ticket that fails is left as it was; the others go on.
void spreadTicketSurcharges(AppDatabase& db);

// Appends a permission to every role that is not the owner role and lacks it.
void addPermissionToNonOwnerRoles(AppDatabase& db, const std::string& permission);
void backfillViewStaffStatus(AppDatabase& db);
void backfillAccessAppointments(AppDatabase& db);

// Makes the implicit "everyone performs unassigned service categories" explicit once staff can be
// marked as not providing services.
void backfillProvidesServices(AppDatabase& db);

// Halves away from zero, to whole cents.
double roundCents(double dollars);

} // namespace glimmerpad::db::upgrade

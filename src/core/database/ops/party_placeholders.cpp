/*
 * Keeps the placeholder customers of party appointments in step with the bookings that use them.
 * Retiring goes through one usage check over the tables that name a customer, and restoring clears
 * the deletion mark of guest customers only. handOverPartySpots works in two passes, first over
 * parties the customer booked and then over spots held in other parties, creating a fresh
 * placeholder for each. Changed customers and appointments get a higher version and are marked as
 * not synced.
 */
#include "core/database/ops/party_placeholders.h"

#include "core/database/app_database.h"
#include "core/database/ops/booking_guests.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/appointment_guests_table.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/booking_requests_table.h"
#include "core/database/tables/customers_table.h"

#include <algorithm>

namespace glimmerpad::db {

namespace {

// Every table that names a customer, in the order the usage question asks them.
constexpr const char* kCustomerUsageTables[] = {
    "appointments",
    "appointment_guests",
    "recurring_appointment_series",
    "ticket_customers",
    "ticket_services",
    "ticket_packages",
    "customer_packages",
    "loyalty_transactions",
    "store_credit_transactions",
    "customer_notes",
    "waitlist",
    "rebooking_events",
};

// placeholdersIn(3) gives "(?, ?, ?)". Zero would give "()", so the callers turn back on an empty
// list first.
std::string placeholdersIn(std::size_t n) {
    std::string s = "(";
    for (std::size_t i = 0; i < n; ++i)
        s += i ? ", ?" : "?";
    return s + ")";
}

// The customers of the appointment's guest rows, removed rows included, in stored order.
std::vector<std::int64_t> guestCustomerIds(AppDatabase& db, std::int64_t appointmentId) {
    std::vector<std::int64_t> ids;
    // A guest row without a customer yields NULL, which is not an integer, and is skipped.
    for (const auto& row :
         db.select("SELECT customer_id FROM appointment_guests WHERE appointment_id = ? ORDER BY id", {appointmentId}))
        if (std::holds_alternative<std::int64_t>(row[0]))
            ids.push_back(std::get<std::int64_t>(row[0]));
    return ids;
}

void markDeleted(AppDatabase& db, const std::vector<std::int64_t>& customerIds, DateTime at) {
    if (customerIds.empty())
        return;
    // The order follows the statement: updated_at, deleted_at, then the ids of the IN list.
    std::vector<SqlValue> binds{at.storedSeconds(), at.storedSeconds()};
    binds.insert(binds.end(), customerIds.begin(), customerIds.end());
    db.execute("UPDATE customers SET updated_at = ?, deleted_at = ?, version = version + 1, synced_to_cloud = 0 "
               "WHERE id IN " +
                   placeholdersIn(customerIds.size()),
               binds);
}

// The NULL test leaves services with no planned package out of the update.
void dropPackageIntents(AppDatabase& db, std::int64_t appointmentId, std::int64_t guestIndex) {
    db.execute("UPDATE appointment_services SET customer_package_id = NULL "
               "WHERE appointment_id = ? AND guest_index = ? AND customer_package_id IS NOT NULL",
               {appointmentId, guestIndex});
}

void eraseRequestGuestContact(AppDatabase& db, const std::string& cloudBookingId, std::int64_t guestIndex) {
    for (const auto& request : db.bookingRequests().select(Where("cloud_booking_id = ?", {cloudBookingId}))) {
        auto guests = decodeBookingGuests(request.guestsJson);
        // A request that does not list this guest is not rewritten.
        if (std::none_of(guests.begin(), guests.end(), [&](const auto& g) { return g.guestIndex == guestIndex; }))
            continue;
        // The entry stays in the list with its index and loses only its details, so the spot
        // itself is still there.
        for (auto& g : guests)
            if (g.guestIndex == guestIndex)
                g = BookingGuestItem{guestIndex, std::nullopt, std::nullopt, std::nullopt};
        BookingRequestsCompanion change;
        change.guestsJson = encodeBookingGuests(guests);
        db.bookingRequests().update(change, Where("id = ?", {request.id}));
    }
}

} // namespace

std::string placeholderGuestName(std::int64_t guestIndex) {
    return "Guest " + std::to_string(guestIndex + 1);
}

void restorePartyPlaceholders(AppDatabase& db, std::int64_t appointmentId) {
    const auto ids = guestCustomerIds(db, appointmentId);
    if (ids.empty())
        return;
    std::vector<SqlValue> binds{DateTime::now().storedSeconds()};
    binds.insert(binds.end(), ids.begin(), ids.end());
    // The deleted_at test keeps live placeholders from getting a new version without a real
    // change.
    db.execute("UPDATE customers SET deleted_at = NULL, updated_at = ?, version = version + 1, synced_to_cloud = 0 "
               "WHERE id IN " +
                   placeholdersIn(ids.size()) + " AND is_guest = 1 AND deleted_at IS NOT NULL",
               binds);
}

void retirePartyPlaceholders(AppDatabase& db, const std::vector<std::int64_t>& appointmentIds) {
    std::vector<std::int64_t> seen;
    for (const std::int64_t appointmentId : appointmentIds) {
        // An appointment listed twice is handled once.
        if (std::find(seen.begin(), seen.end(), appointmentId) != seen.end())
            continue;
        seen.push_back(appointmentId);
        // The appointment's own guest rows are ignored; they name this very customer, so counting
        // them would keep every placeholder in use.
        for (const std::int64_t customerId : guestCustomerIds(db, appointmentId))
            retireIfUnusedPlaceholder(db, customerId, appointmentId);
    }
}

void retireIfUnusedPlaceholder(AppDatabase& db, std::int64_t customerId,
                               std::optional<std::int64_t> ignoreGuestRowsOf) {
    const auto customer = db.customers().selectOne(Where("id = ?", {customerId}));
    // Unknown ids, real customers and placeholders already retired stop here, so a repeated call
    // does not raise the version again.
    if (!customer || !customer->isGuest || customer->deletedAt)
        return;

    // Builds one statement, SELECT EXISTS(...) OR EXISTS(...) AS used, which yields 1 when any
    // table names the customer. Binds must be added in table order: twelve customer ids, or
    // thirteen values when an appointment is ignored, its id coming right after the customer id of
    // appointment_guests.
    std::string sql = "SELECT ";
    std::vector<SqlValue> binds;
    bool first = true;
    for (const char* table : kCustomerUsageTables) {
        if (!first)
            sql += " OR ";
        first = false;
        // The exemption covers guest rows only; an appointment that has the placeholder as its own
        // customer still counts as use.
        const bool ignoring = ignoreGuestRowsOf && std::string_view(table) == "appointment_guests";
        sql += std::string("EXISTS(SELECT 1 FROM ") + table +
               (ignoring ? " WHERE customer_id = ? AND appointment_id <> ?)" : " WHERE customer_id = ?)");
        binds.emplace_back(customerId);
        if (ignoring)
            binds.emplace_back(*ignoreGuestRowsOf);
    }
    sql += " AS used";
    const auto used = db.selectValue(sql, binds);
    if (used && std::holds_alternative<std::int64_t>(*used) && std::get<std::int64_t>(*used) != 0)
        return;
    markDeleted(db, {customerId}, DateTime::now());
}

void handOverPartySpots(AppDatabase& db, std::int64_t customerId, const std::string& deviceId, DateTime after) {
    const SqlValue afterSeconds = after.storedSeconds();
    CustomerRowOptions placeholder;
    placeholder.deviceId = deviceId;
    placeholder.isGuest = true;

    // The parties the customer booked: a new placeholder takes spot 0.
    for (const auto& appointment : db.appointments().select(
             Where("customer_id = ? AND status = 'scheduled' AND scheduled_at > ?", {customerId, afterSeconds}))) {
        // Removed guests do not count, so a party whose guests have all been removed is treated as
        // a solo booking.
        if (db.appointmentGuests().countWhere(Where("appointment_id = ? AND removed_at IS NULL", {appointment.id})) ==
            0)
            continue; // a solo booking: the caller cancels it
        // Created before the appointment is changed, because the update needs the new id. Each
        // party gets its own row.
        const std::int64_t p = createCustomerRow(db, placeholderGuestName(0), placeholder);
        AppointmentsCompanion change;
        change.customerId = p;
        change.bookedName = Value<std::string>::null();
        change.syncedToCloud = false;
        writeBumpingVersion(db.appointments(), change, Where("id = ?", {appointment.id}));
        dropPackageIntents(db, appointment.id, 0);
        // For spot 0 the contact details are columns of the request itself; those of other guests
        // sit in its guests JSON and are erased in the second pass.
        if (appointment.cloudBookingId) {
            BookingRequestsCompanion erase;
            erase.customerName = Value<std::string>::null();
            erase.customerPhone = Value<std::string>::null();
            erase.customerEmail = Value<std::string>::null();
            db.bookingRequests().update(erase, Where("cloud_booking_id = ?", {*appointment.cloudBookingId}));
        }
    }

    // The spots the customer holds in other parties.
    struct Spot {
        std::int64_t guestRowId;
        std::int64_t guestIndex;
        std::int64_t appointmentId;
        std::optional<std::string> cloudBookingId;
    };
    // Collected before any write, since the loop below changes the customer_id this query selects
    // by.
    std::vector<Spot> spots;
    for (const auto& row : db.select("SELECT g.id, g.guest_index, a.id, a.cloud_booking_id FROM appointment_guests g "
                                     "JOIN appointments a ON a.id = g.appointment_id "
                                     "WHERE g.customer_id = ? AND g.removed_at IS NULL "
                                     "AND a.status = 'scheduled' AND a.scheduled_at > ?",
                                     {customerId, afterSeconds})) {
        Spot s{std::get<std::int64_t>(row[0]), std::get<std::int64_t>(row[1]), std::get<std::int64_t>(row[2]), {}};
        // cloud_booking_id is NULL for an appointment without an online booking; the field then
        // stays empty and no request is touched.
        if (std::holds_alternative<std::string>(row[3]))
            s.cloudBookingId = std::get<std::string>(row[3]);
        spots.push_back(std::move(s));
    }
    for (const auto& spot : spots) {
        // A customer holding two spots gets two placeholders, each named for its spot: index 2
        // becomes "Guest 3".
        const std::int64_t p = createCustomerRow(db, placeholderGuestName(spot.guestIndex), placeholder);
        AppointmentGuestsCompanion guest;
        guest.customerId = p;
        db.appointmentGuests().update(guest, Where("id = ?", {spot.guestRowId}));
        AppointmentsCompanion change;
        // The change sits in a guest row, so the appointment is marked as well to show that its
        // party differs.
        change.syncedToCloud = false;
        writeBumpingVersion(db.appointments(), change, Where("id = ?", {spot.appointmentId}));
        dropPackageIntents(db, spot.appointmentId, spot.guestIndex);
        if (spot.cloudBookingId)
            eraseRequestGuestContact(db, *spot.cloudBookingId, spot.guestIndex);
    }
}

} // namespace glimmerpad::db

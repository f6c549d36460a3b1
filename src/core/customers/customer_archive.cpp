/*
 * Soft-deletes one customer row and then unwinds the bookings still held by it, all as writes on
 * the caller's transaction. Party spots are handed over before the solo query runs, so that query
 * sees what is left under the customer's own id. Each appointment it finds is cancelled on its own
 * while its id is collected, and the id list then drives the cleanup of resources, pending
 * reschedules and placeholders.
 */
#include "core/customers/customer_archive.h"

#include "core/booking/deposit_refund_rules.h"
#include "core/booking/pending_reschedule.h"
#include "core/customers/customer_records.h"
#include "core/database/app_database.h"
#include "core/database/ops/party_placeholders.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/customers_table.h"


namespace glimmerpad::network {

bool archiveCustomer(db::AppDatabase& db, std::int64_t customerId, std::optional<std::int64_t> actor,
                     const std::string& deviceId, const db::DateTime& at) {
    if (db.customers().countWhere(db::Where("id = ?", {customerId})) == 0)
        return false;
    db::CustomersCompanion archived;
    archived.deletedAt = at;
    archived.updatedAt = at;
    archived.syncedToCloud = false;
    db.customers().update(archived, db::Where("id = ?", {customerId}));
    writeCustomerAudit(db, "archived", actor, {{"deletedAt", customerTimeText(at)}}, nlohmann::ordered_json::object(),
                       customerId, at);

    // Parties stay booked under placeholders; what the customer still books alone is cancelled.
    db::handOverPartySpots(db, customerId, deviceId, at);
    // The comparison is strict: an appointment starting exactly at `at` is left as it stands.
    const auto solo = db.appointments().select(
        db::Where("customer_id = ? AND status = 'scheduled' AND scheduled_at > ?", {customerId, at.storedSeconds()}),
        "ORDER BY id");
    // This return also keeps the IN list below from being built with no placeholders.
    if (solo.empty())
        return true;
    std::vector<std::int64_t> ids;
    for (const auto& appointment : solo) {
        db::AppointmentsCompanion cancel;
        cancel.status = std::string("cancelled");
        cancel.cancelReason = std::string(kArchivedCustomerCancelReason);
        // The stored status is passed as it was before the cancel. Unless the decision is a write,
        // the refund field stays unset in the change.
        const auto refund = booking::depositRefundDecision(appointment.depositAmountCents, appointment.depositStatus,
                                                           "cancelled", appointment.status, nullptr);
        if (refund.kind == booking::DepositRefundDecision::Kind::write)
            cancel.depositRefundCents = refund.refundCents;
        db::writeBumpingVersion(db.appointments(), cancel, db::Where("id = ?", {appointment.id}));
        ids.push_back(appointment.id);
    }
    db.execute("DELETE FROM appointment_resources WHERE appointment_id IN (" + sqlPlaceholders(ids.size()) + ")",
               std::vector<db::SqlValue>(ids.begin(), ids.end()));
    booking::closePendingRescheduleOnStatus(db, ids, "cancelled");
    db::retirePartyPlaceholders(db, ids);
    return true;
}

} // namespace glimmerpad::network

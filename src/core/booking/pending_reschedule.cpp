/*
 * Links reschedule requests to appointments in two ways: by the appointment id a request is tied
 * to, or, for an untied pending request, by the shared cloud booking id. The single lookup and the
 * batch lookup apply the same preference for tied requests, so a change to one belongs in the
 * other. Closing uses the single lookup, then writes the tie, the new status and the queued
 * refusal mark together.
 */
#include "core/booking/pending_reschedule.h"

#include "core/database/app_database.h"
#include "core/database/tables/appointments_table.h"
#include "core/notifications/notification_service.h"

#include <set>

namespace glimmerpad::booking {

std::optional<db::BookingRequest> pendingRescheduleFor(db::AppDatabase& db, std::int64_t appointmentId) {
    if (auto tied = db.bookingRequests().selectOne(
            db::Where("reschedule_of_appointment_id = ? AND status = 'pending'", {appointmentId}), "ORDER BY id"))
        return tied;
    // Reached only when no tied request is pending. Without a cloud booking id there is nothing to
    // match an untied request by, so the search ends.
    const auto appointment = db.appointments().selectOne(db::Where("id = ?", {appointmentId}));
    if (!appointment || !appointment->cloudBookingId || appointment->cloudBookingId->empty())
        return std::nullopt;
    return db.bookingRequests().selectOne(
        db::Where("cloud_booking_id = ? AND reschedule_of_appointment_id IS NULL AND status = 'pending'",
                  {*appointment->cloudBookingId}),
        "ORDER BY id");
}

std::map<std::int64_t, RescheduleRequests> rescheduleRequestsOf(db::AppDatabase& db,
                                                                const std::vector<db::Appointment>& appointments) {
    std::map<std::int64_t, RescheduleRequests> out;
    // Leaves early because the id list below would otherwise be an empty pair of brackets.
    if (appointments.empty())
        return out;
    std::vector<db::SqlValue> ids;
    std::vector<db::SqlValue> cloudIds;
    for (const auto& appointment : appointments) {
        ids.emplace_back(appointment.id);
        if (appointment.cloudBookingId && !appointment.cloudBookingId->empty())
            cloudIds.emplace_back(*appointment.cloudBookingId);
    }
    // Builds one placeholder per value, so three ids give (?, ?, ?).
    const auto marks = [](std::size_t n) {
        std::string text = "(";
        for (std::size_t i = 0; i < n; ++i)
            text += i ? ", ?" : "?";
        return text + ")";
    };
    std::string condition = "reschedule_of_appointment_id IN " + marks(ids.size());
    // The binds must follow the order of the placeholders: appointment ids first, then cloud ids.
    std::vector<db::SqlValue> binds = ids;
    if (!cloudIds.empty()) {
        // Tied rows are read in every status because the last request may be a closed one, while
        // untied rows matter only when pending.
        condition += " OR (cloud_booking_id IN " + marks(cloudIds.size()) +
                     " AND reschedule_of_appointment_id IS NULL AND status = 'pending')";
        binds.insert(binds.end(), cloudIds.begin(), cloudIds.end());
    }
    const auto rows = db.bookingRequests().select(db::Where(condition, binds), "ORDER BY id");
    for (const auto& appointment : appointments) {
        RescheduleRequests found;
        for (const auto& row : rows) {
            if (row.rescheduleOfAppointmentId == appointment.id) {
                // Rows come in ascending id order, so the first pending row kept is the one with
                // the lowest id, the same order the single lookup asks for.
                if (!found.pending && row.status == "pending")
                    found.pending = row;
                if (!found.last || row.id > found.last->id)
                    found.last = row;
            }
        }
        // The fallback runs only without a tied pending request, and stops at the first match to
        // keep the lowest id.
        if (!found.pending && appointment.cloudBookingId && !appointment.cloudBookingId->empty())
            for (const auto& row : rows)
                if (!row.rescheduleOfAppointmentId && row.status == "pending" && row.cloudBookingId == *appointment.cloudBookingId) {
                    found.pending = row;
                    break;
                }
        if (!found.pending && !found.last)
            continue;
        // The pending request also counts as the last one, even over a newer tied row: with
        // request 4 pending and request 9 rejected, both fields hold 4.
        if (found.pending)
            found.last = found.pending;
        out[appointment.id] = found;
    }
    return out;
}

void closePendingRescheduleOnStatus(db::AppDatabase& db, const std::vector<std::int64_t>& appointmentIds,
                                    const std::string& newStatus) {
    const bool arrived = newStatus == "checked_in" || newStatus == "completed";
    const bool gone = newStatus == "cancelled" || newStatus == "no_show";
    if (appointmentIds.empty() || (!arrived && !gone))
        return;
    // A set drops repeated ids, so an appointment listed twice is handled once.
    const std::set<std::int64_t> ids(appointmentIds.begin(), appointmentIds.end());
    notifications::NotificationService bells(db);
    for (const std::int64_t id : ids) {
        const auto pending = pendingRescheduleFor(db, id);
        if (!pending)
            continue;
        db::BookingRequestsCompanion change;
        change.status = std::string("superseded");
        // An untied request found through its cloud booking becomes tied to this appointment, so
        // later lookups by appointment id find it.
        change.rescheduleOfAppointmentId = id;
        // The time marks a refusal as waiting to be sent; the explicit null clears the column.
        change.cloudRejectPendingSince =
            arrived ? db::Value<db::DateTime>(db::DateTime::now()) : db::Value<db::DateTime>::null();
        db.bookingRequests().update(change, db::Where("id = ?", {pending->id}));
        bells.retractRescheduleRequestNotifications(pending->cloudBookingId);
    }
    // After an arrival the marks just set must stay, so only a cancellation or no-show goes on to
    // the clearing pass.
    if (!gone)
        return;
    // Runs for every id, including those skipped above for having no pending request, since an
    // earlier refusal may still be queued for them.
    for (const std::int64_t id : ids) {
        db::BookingRequestsCompanion clear;
        clear.cloudRejectPendingSince = db::Value<db::DateTime>::null();
        db.bookingRequests().update(clear, db::Where("reschedule_of_appointment_id = ? AND status IN ('rejected', "
                                                     "'superseded') AND cloud_reject_pending_since IS NOT NULL",
                                                     {id}));
    }
}

} // namespace glimmerpad::booking

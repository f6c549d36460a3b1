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
    const auto appointment = db.appointments().selectOne(db::Where("id = ?", {appointmentId}));
    if (!appointment || !appointment->cloudBookingId || appointment->cloudBookingId->empty())
        return std::nullopt;
    return db.bookingRequests().selectOne(
        db::Where("cloud_booking_id = ? AND reschedule_of_appointment_id IS NULL AND status = 'pending'",
                  {*appointment->cloudBookingId}),
        "ORDER BY id");
}

void closePendingRescheduleOnStatus(db::AppDatabase& db, const std::vector<std::int64_t>& appointmentIds,
                                    const std::string& newStatus) {
    const bool arrived = newStatus == "checked_in" || newStatus == "completed";
    const bool gone = newStatus == "cancelled" || newStatus == "no_show";
    if (appointmentIds.empty() || (!arrived && !gone))
        return;
    const std::set<std::int64_t> ids(appointmentIds.begin(), appointmentIds.end());
    notifications::NotificationService bells(db);
    for (const std::int64_t id : ids) {
        const auto pending = pendingRescheduleFor(db, id);
        if (!pending)
            continue;
        db::BookingRequestsCompanion change;
        change.status = std::string("superseded");
        change.rescheduleOfAppointmentId = id;
        change.cloudRejectPendingSince =
            arrived ? db::Value<db::DateTime>(db::DateTime::now()) : db::Value<db::DateTime>::null();
        db.bookingRequests().update(change, db::Where("id = ?", {pending->id}));
        bells.retractRescheduleRequestNotifications(pending->cloudBookingId);
    }
    if (!gone)
        return;
    for (const std::int64_t id : ids) {
        db::BookingRequestsCompanion clear;
        clear.cloudRejectPendingSince = db::Value<db::DateTime>::null();
        db.bookingRequests().update(clear, db::Where("reschedule_of_appointment_id = ? AND status IN ('rejected', "
                                                     "'superseded') AND cloud_reject_pending_since IS NOT NULL",
                                                     {id}));
    }
}

} // namespace glimmerpad::booking

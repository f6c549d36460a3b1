// Bringing an ended appointment back onto the book: reopen (a completed or cancelled visit, back to
// "checked_in" when it kept a live ticket, else "scheduled") and revive (a cancelled or no-show
// appointment back to "scheduled"). Both re-test the staff, re-book the rooms that are free and bring
// back the party's placeholder guests.

#include "core/appointments/appointment_body.h"
#include "core/appointments/appointment_merchant_operations.h"
#include "core/appointments/appointment_status_routes.h"
#include "core/appointments/appointment_text.h"
#include "core/appointments/resource_bookings.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/appointment_resources_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/json_body.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/idempotency_guard.h"
#include "core/network/server/route_support.h"
#include "core/utils/money.h"

namespace glimmerpad::network {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// States in which a kept ticket is still being worked on. Voided and merged tickets are sorted out
// before this test, so a live ticket with any status but these three makes the plan refuse.
bool reopenEditableTicket(const std::string& status) {
    return status == "waiting" || status == "in_service" || status == "ready";
}

} // namespace

// Decides without writing anything: the tests run in a fixed order and the first that fails names
// the error. The preview and the reopen itself both call it, so the reopen decides again on the
// rows as they stand in its own transaction.
ReopenPlan planAppointmentReopen(db::AppDatabase& db, const db::Appointment& appt) {
    ReopenPlan plan;
    // Returns a copy of the plan with the error set. `allowed` is set to true only after the last
    // test, so no refusal passes through that assignment.
    const auto refuse = [&](const char* code) {
        plan.error = code;
        return plan;
    };
    if (appt.status != "completed" && appt.status != "cancelled")
        return refuse("invalid_status");
    const auto tickets = db.tickets().select(db::Where("appointment_id = ?", {appt.id}), "ORDER BY id");
    // Points into `tickets`, which has to stay unchanged while `live` is in use.
    std::vector<const db::Ticket*> live;
    for (const auto& t : tickets) {
        // One merged ticket refuses the whole reopen, whatever the other tickets are.
        if (t.status == "merged")
            return refuse("reopen_ticket_merged");
        // Voided tickets don't stand in the way; their ids are kept for the audit entry.
        if (t.status != "voided")
            live.push_back(&t);
        else
            plan.ignoredTicketIds.push_back(t.id);
    }
    // Runs after the sorting loop has seen every ticket, so a merged ticket anywhere wins over a
    // paid one, even if the paid one has the lower id.
    for (const auto* t : live)
        if (!reopenEditableTicket(t->status))
            return refuse("reopen_ticket_paid");
    // Without live tickets there is no money to add up, and the IN list below would be empty.
    if (!live.empty()) {
        std::vector<std::int64_t> ids;
        for (const auto* t : live)
            ids.push_back(t->id);
        // Payments count together with their adjustments, over all live tickets: 50.00 adjusted by
        // -50.00 nets to zero and passes, while 50.00 adjusted by -20.00 leaves 30.00 and refuses.
        Money net = Money::zero();
        for (const auto& p : db.payments().select(db::Where("ticket_id IN " + apptPlaceholders(ids.size()), apptBinds(ids))))
            net += p.amount + p.adjustment;
        if (net.isPositive())
            return refuse("reopen_ticket_paid");
    }
    static const std::set<std::string> kSpentDeposit = {"retained", "credited", "refunding", "refund_failed",
                                                        "refunded", "refunded_externally"};
    // An appointment without a deposit amount or without a deposit status passes this test.
    if (appt.depositAmountCents && appt.depositStatus && kSpentDeposit.count(*appt.depositStatus))
        return refuse("reopen_deposit_used");
    if (appt.cloudBookingId && !appt.cloudBookingId->empty())
        return refuse("reopen_online_booking");
    plan.allowed = true;
    // A live ticket means the party is still in the store, so the visit returns to "checked_in".
    // With live tickets 12 and 15 the plan names 12, as the rows are ordered by id.
    plan.target = live.empty() ? "scheduled" : "checked_in";
    if (!live.empty())
        plan.ticketId = live.front()->id;
    return plan;
}

// The shared core of reopen, revive and the strict merchant revive. Each of them calls it inside a
// transaction, which its refusals roll back by throwing. It returns the ids of the required rooms
// that were taken and so not booked; with `strictRooms` a taken room is a refusal instead.
std::vector<std::int64_t> AppointmentBook::reviveSteps(std::int64_t appointmentId, const db::AppointmentsCompanion& values,
                                                          const std::string& deviceId,
                                                          const std::set<std::string>& allowedFrom, bool strictRooms) {
    // Reads the row again by id, so that the status test holds for the transaction's view and not
    // for a row loaded earlier.
    const auto appt = findAppointment(appointmentId);
    if (!appt || !allowedFrom.count(appt->status))
        throw AppointmentRefusal(409, "invalid_status");
    const auto timeline = occupancy_.timelineOfStored(appt->id, appt->endAt, appt->overrideMinutes, appt->scheduledAt);
    const db::DateTime start = appt->scheduledAt;
    // A missing end, or one not after the start, is replaced by the length of the timeline: start
    // 10:00 with 45 minutes in total gives 10:45. This end serves the room bookings and isn't
    // written to the appointment.
    const db::DateTime end = appt->endAt && appt->endAt->storedSeconds() > start.storedSeconds()
                                 ? *appt->endAt
                                 : plusMinutes(start, timeline.totalMin);
    const bool allow = allowDuringProcessing();
    // Grouping gives one row for each staff member, however many live lines they have. The first
    // one with conflicts refuses the revival, before anything is written.
    for (const auto& row : db_.select("SELECT staff_id FROM appointment_services WHERE appointment_id = ? AND " +
                                          liveAppointmentLinesSql() + " GROUP BY staff_id",
                                      {appt->id})) {
        ordered_json conflicts = occupancy_.conflictsFor(allow, apptInt(row[0]), start, timeline, appt->id);
        if (!conflicts.empty())
            throw AppointmentRefusal(409, "staff_conflict", std::move(conflicts));
    }
    std::vector<std::int64_t> serviceIds;
    for (const auto& row : db_.select("SELECT DISTINCT service_id FROM appointment_services WHERE appointment_id = ? AND " +
                                          liveAppointmentLinesSql(),
                                      {appt->id}))
        serviceIds.push_back(apptInt(row[0]));
    // Rooms come from what the services of the live lines require now, not from the rows the
    // appointment held before it ended.
    const auto required = resourcesRequiredByServices(db_, serviceIds);
    const auto conflicting = resourceConflictIds(db_, appt->id, start, end, required).value_or(std::vector<std::int64_t>{});
    if (strictRooms && !conflicting.empty())
        throw AppointmentRefusal(409, "resource_conflict");
    std::vector<std::int64_t> free;
    // With rooms 3 and 7 required and 7 taken, 3 is booked and 7 goes back to the caller.
    for (const std::int64_t id : required)
        if (std::find(conflicting.begin(), conflicting.end(), id) == conflicting.end())
            free.push_back(id);
    if (!free.empty()) {
        // Old rows go first, so that a room isn't held twice by the same appointment.
        db_.appointmentResources().deleteWhere(db::Where("appointment_id = ?", {appt->id}));
        for (const std::int64_t id : free) {
            auto row = db::AppointmentResourcesCompanion::insert(appt->id, id, start, end);
            row.deviceId = deviceId;
            db_.appointmentResources().insert(row);
        }
    }
    db::AppointmentsCompanion change = values;
    // A return to "scheduled" undoes the check-in, so its time is cleared; a return to
    // "checked_in" keeps it.
    if (values.status.hasValue() && values.status.value() == "scheduled")
        change.checkedInAt = db::Value<db::DateTime>::null();
    db::writeBumpingVersion(db_.appointments(), change, db::Where("id = ?", {appt->id}));
    // Gets the row as read before the update, so it still carries the ended status.
    placeholdersFollowStatus({*appt}, "scheduled");
    return conflicting;
}

HttpResponse AppointmentStatusRoutes::reopen(HttpRequest& q, const db::Appointment& dispatched) {
    // Without the token store the permission can't be tested, so the request is refused before any
    // read or write.
    if (!tokens_)
        throw PermissionDeniedException(401, "missing_action_token", std::nullopt);
    const std::int64_t actor = requirePermission(q, Permission::voidTicket, *tokens_);
    const std::string device = apptDeviceId(q);
    const auto conflicts = db_.transaction([&] {
        // The dispatched row was loaded before this transaction; only its id is used from here on.
        const auto appt = findAppointment(dispatched.id);
        if (!appt)
            throw AppointmentRefusal(409, "invalid_status");
        const ReopenPlan plan = planAppointmentReopen(db_, *appt);
        if (!plan.allowed)
            throw AppointmentRefusal(409, plan.error);
        db::AppointmentsCompanion values;
        values.status = plan.target;
        values.deviceId = device;
        // Room conflicts don't stop a reopen; the rooms left unbooked are reported in the reply.
        auto unbooked = reviveSteps(appt->id, values, device, {"completed", "cancelled"}, false);
        // Written in the same transaction, so a reopen and its audit entry are kept or dropped
        // together. `appt` was read before the change and still gives the old status.
        writeAuditLog(db_, "reopen", actor,
                      ordered_json{{"status", plan.target},
                                   {"keptTicketId", plan.ticketId ? ordered_json(*plan.ticketId) : ordered_json()},
                                   {"ignoredTicketIds", plan.ignoredTicketIds}},
                      ordered_json{{"status", appt->status}}, appt->id, "appointment", nowInstant().msSinceEpoch(), device);
        return unbooked;
    });
    ordered_json out{{"ok", true}};
    if (!conflicts.empty())
        out["resourceConflicts"] = conflicts;
    return HttpResponse::json(200, out);
}

HttpResponse AppointmentStatusRoutes::revive(HttpRequest& q, const db::Appointment& appt) {
    const JsonBody body = JsonBody::parseObject(q.body);
    const std::string device = apptDeviceId(q);
    db::AppointmentsCompanion values;
    values.status = std::string("scheduled");
    values.deviceId = device;
    // Only members the body really sends are written; one left out keeps its stored text.
    if (sentInBody(body, "notes"))
        values.notes = db::Value<std::string>(body.optionalText("notes"));
    if (sentInBody(body, "cancelReason"))
        values.cancelReason = db::Value<std::string>(body.optionalText("cancelReason"));
    const auto conflicts =
        db_.transaction([&] { return reviveSteps(appt.id, values, device, {"cancelled", "no_show"}, false); });
    ordered_json out{{"ok", true}};
    if (!conflicts.empty())
        out["resourceConflicts"] = conflicts;
    return HttpResponse::json(200, out);
}

// Gives the refusal code, or nothing on success. Unlike the two routes it passes `strictRooms`, so
// one taken room refuses the whole revival.
std::optional<std::string> AppointmentMerchantOperations::reviveStrict(std::int64_t appointmentId, const std::string& deviceId) {
    try {
        db_.transaction([&] {
            db::AppointmentsCompanion values;
            values.status = std::string("scheduled");
            values.deviceId = deviceId;
            reviveSteps(appointmentId, values, deviceId, {"cancelled", "no_show"}, true);
        });
    } catch (const AppointmentRefusal& refusal) {
        return refusal.code();
    }
    return std::nullopt;
}

} // namespace glimmerpad::network

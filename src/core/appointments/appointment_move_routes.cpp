// The move routes: see appointment_move_routes.h. The move and the previews themselves live beside the
// reschedule rules (appointment_reschedule.cpp).

#include "core/appointments/appointment_body.h"
#include "core/appointments/appointment_move_routes.h"
#include "core/appointments/appointment_text.h"
#include "core/appointments/resource_bookings.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/appointment_resources_table.h"
#include "core/database/tables/appointment_services_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/request_values.h"

#include <set>

namespace glimmerpad::network {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

HttpResponse dispatchNotFound() {
    return HttpResponse::json(404, ordered_json{{"error", "not_found"}});
}

} // namespace

// The PATCH path is registered for three kinds of change only, and change() depends on that list.
// Only the move goes through the idempotent wrapper; the preview is mounted plain.
void AppointmentMoveRoutes::mount(Router& r) {
    r.post("/api/appointments/<id>/preview", plain([this](HttpRequest& q) { return preview(q); }));
    r.post("/api/appointments/<id>/move", idempotent([this](HttpRequest& q) { return move(q); }, false));
    r.patch("/api/appointments/<id>",
            changeRoute({AppointmentPatchKind::reschedule, AppointmentPatchKind::resources, AppointmentPatchKind::staff},
                        false, false,
                        [this](HttpRequest& q, AppointmentPatchKind kind, const db::Appointment& appt) {
                            return change(q, kind, appt);
                        }));
}

// The default branch stands for staff, the one remaining kind mounted here. A kind added to mount
// needs its own case, or it would end up in reassignStaff.
HttpResponse AppointmentMoveRoutes::change(HttpRequest& q, AppointmentPatchKind kind, const db::Appointment& appt) {
    switch (kind) {
    case AppointmentPatchKind::reschedule: return rescheduleRoute(q, appt);
    case AppointmentPatchKind::resources: return replaceResources(q, appt);
    default: return reassignStaff(q, appt);
    }
}

// ---- reschedule and resize -----------------------------------------------------------------------

HttpResponse AppointmentMoveRoutes::rescheduleRoute(HttpRequest& q, const db::Appointment& dispatched) {
    // Serves both a move and a resize. The body is read and refused before the transaction opens,
    // so a malformed request never reaches the database work below.
    const JsonBody body = JsonBody::parseObject(q.body);
    const std::string device = apptDeviceId(q);
    std::optional<db::DateTime> start;
    bool isResize = false;
    std::optional<std::int64_t> resizeMinutes;
    // scheduledAt decides the mode. When it is present the request is a move, and overrideMinutes
    // is not read even if it was sent too.
    if (body.has("scheduledAt")) {
        const auto parsed = parseApptDateTime(body.requiredText("scheduledAt"));
        if (!parsed)
            body.refuse("scheduledAt");
        start = apptInstant(*parsed);
    } else {
        isResize = true;
        // Null ends the override: the length follows the services again.
        resizeMinutes = body.optionalInt("overrideMinutes", "invalid_override_minutes");
        // The range holds only for a real value, from 1 to kMaxOrderMinutes with both ends
        // allowed. An empty one passes as the request to end the override.
        if (resizeMinutes && (*resizeMinutes < 1 || *resizeMinutes > booking::kMaxOrderMinutes))
            body.refuse("overrideMinutes", "invalid_override_minutes");
    }
    return db_.transaction([&]() -> HttpResponse {
        // The dispatched row was loaded before this transaction, so the appointment may have
        // changed or gone since.
        const auto appt = findAppointment(dispatched.id);
        if (!appt)
            return dispatchNotFound();
        // A resize keeps the stored start and changes only the length.
        const db::DateTime proposed = start ? *start : appt->scheduledAt;
        RescheduleOptions options;
        options.isResize = isResize;
        options.resizeMinutes = resizeMinutes;
        const RescheduleCheck check = checkReschedule(*appt, proposed, options);
        if (check.refusal)
            return *check.refusal;
        writeReschedule(appt->id, device, check.newEnd, check.moves, check.requiredResourceIds, proposed, isResize,
                        resizeMinutes);
        return HttpResponse::json(200, ordered_json{{"ok", true}});
    });
}

// ---- resources -----------------------------------------------------------------------------------

HttpResponse AppointmentMoveRoutes::replaceResources(HttpRequest& q, const db::Appointment& appt) {
    const JsonBody body = JsonBody::parseObject(q.body);
    const JsonList list = body.requiredArray("resourceIds");
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::int64_t id = list.id(i);
        // Each id becomes one hold below, so a repeated id would make the appointment hold the
        // same resource twice.
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    const std::string device = apptDeviceId(q);
    const std::optional<HttpResponse> refused = db_.transaction([&]() -> std::optional<HttpResponse> {
        const db::DateTime start = appt.scheduledAt;
        // Without a stored end the window has no length: it starts and ends at the appointment's
        // start.
        const db::DateTime end = appt.endAt.value_or(appt.scheduledAt);
        if (!ids.empty()) {
            // The appointment's own id goes along with the query, because its present holds are
            // about to be replaced and should not count against the new ones.
            const auto full = booking::checkResourceConflict(liveResourceBookingsOverlapping(db_, start, end, appt.id),
                                                             start.msSinceEpoch(), end.msSinceEpoch(), ids,
                                                             resourceCapacities(db_, ids));
            // Returned rather than thrown, which is enough because nothing has been written yet.
            if (full.hasConflict)
                return HttpResponse::json(409, ordered_json{{"error", "resource_conflict"}, {"resourceIds", full.resourceIds}});
        }
        // The new list replaces the old one completely, so an empty list leaves the appointment
        // with no holds.
        db_.appointmentResources().deleteWhere(db::Where("appointment_id = ?", {appt.id}));
        for (const std::int64_t id : ids) {
            auto row = db::AppointmentResourcesCompanion::insert(appt.id, id, start, end);
            row.deviceId = device;
            db_.appointmentResources().insert(row);
        }
        return std::nullopt;
    });
    if (refused)
        return *refused;
    return appointmentReply(appt.id);
}

// ---- staff reassignment --------------------------------------------------------------------------

HttpResponse AppointmentMoveRoutes::reassignStaff(HttpRequest& q, const db::Appointment& appt) {
    // Gives several lines new staff in one request. If a line is listed twice the last entry wins,
    // both in the overrides and in the stored row, since both follow the order of the entries.
    const JsonBody body = JsonBody::parseObject(q.body);
    const JsonList list = body.requiredArray("services");
    std::vector<std::pair<std::int64_t, std::int64_t>> entries;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const JsonBody entry = list.object(i);
        entries.emplace_back(entry.requiredId("id"), entry.requiredId("staffId"));
    }
    const std::string device = apptDeviceId(q);
    std::vector<std::int64_t> conflicts;
    db_.transaction([&] {
        std::map<std::int64_t, std::int64_t> storedStaff;
        for (const auto& line : db_.appointmentServices().select(db::Where("appointment_id = ?", {appt.id})))
            storedStaff[line.id] = line.staffId;
        std::map<std::int64_t, std::int64_t> overrides;
        std::vector<std::int64_t> changedStaff;
        bool anyChanged = false;
        for (const auto& [lineId, staffId] : entries) {
            overrides[lineId] = staffId;
            const auto stored = storedStaff.find(lineId);
            // Only lines of this appointment whose staff really differs count as changed. An id
            // from another appointment is not in storedStaff, and the filtered update below does
            // not touch it either.
            if (stored != storedStaff.end() && stored->second != staffId) {
                anyChanged = true;
                if (std::find(changedStaff.begin(), changedStaff.end(), staffId) == changedStaff.end())
                    changedStaff.push_back(staffId);
            }
        }
        const auto shapes = occupancy_.reassignTimelines(appt.id, appt.endAt, appt.overrideMinutes, appt.scheduledAt, overrides);
        // Runs before any write; a refusal thrown here leaves the transaction and this method.
        reshapeCheck(allowDuringProcessing(), appt.id, shapes.current, shapes.reshaped, appt.scheduledAt, changedStaff);
        const db::DateTime newEnd = plusMinutes(appt.scheduledAt, shapes.reshaped.totalMin);
        // The stored end moves only for a live appointment, when some staff changed and the new
        // staff take a different total time. If the total goes from 60 to 75 minutes, a 10:00
        // appointment ends at 11:15 instead of 11:00.
        const bool endMoves =
            isLiveAppointmentStatus(appt.status) && anyChanged && shapes.reshaped.totalMin != shapes.current.totalMin;
        if (endMoves) {
            // The conflicts do not stop the reassignment. They are handed to the reply after the
            // write.
            conflicts = resourceConflictIds(db_, appt.id, appt.scheduledAt, newEnd, heldResourceIds(db_, appt.id))
                            .value_or(std::vector<std::int64_t>{});
            // A pending reschedule request blocks the edit only when the end moves. This must stay
            // ahead of the line updates.
            refuseWhileReschedulePending(appt.id, true);
        }
        for (const auto& [lineId, staffId] : entries) {
            db::AppointmentServicesCompanion change;
            change.staffId = staffId;
            db_.appointmentServices().update(change, db::Where("id = ? AND appointment_id = ?", {lineId, appt.id}));
        }
        // Bumps the version with no column of its own to set, even if no staff changed, because
        // the lines are in another table. A moved end bumps it a second time.
        db::writeBumpingVersion(db_.appointments(), db::AppointmentsCompanion{}, db::Where("id = ?", {appt.id}));
        if (endMoves) {
            db::AppointmentsCompanion change;
            change.endAt = newEnd;
            change.deviceId = device;
            db::writeBumpingVersion(db_.appointments(), change, db::Where("id = ?", {appt.id}));
            // The holds keep their own end time and must cover the new one. Their start is
            // untouched, as the appointment's start does not move here.
            db::AppointmentResourcesCompanion resources;
            resources.endAt = newEnd;
            db_.appointmentResources().update(resources, db::Where("appointment_id = ?", {appt.id}));
        }
    });
    return appointmentReply(appt.id, conflicts);
}

} // namespace glimmerpad::network

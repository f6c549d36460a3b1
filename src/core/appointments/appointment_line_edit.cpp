// The edit of one appointment line in place: its staff, its start offset, its length, and pulling the
// appointment's start forward to its first service. The desk's PATCH and the merchant requests plan
// the edit with every check, then write the plan.

#include "core/appointments/appointment_body.h"
#include "core/appointments/appointment_booking_routes.h"
#include "core/appointments/appointment_merchant_operations.h"
#include "core/appointments/appointment_text.h"
#include "core/appointments/resource_bookings.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/appointment_resources_table.h"
#include "core/database/tables/appointment_services_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/request_values.h"

#include <algorithm>

namespace glimmerpad::network {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

HttpResponse lineEditError(int status, const std::string& code) {
    return HttpResponse::json(status, appointmentErrorBody(code));
}

} // namespace

// Plans the edit and issues no write of its own. In the returned plan, reply holds a refusal, noop
// means nothing would change, and otherwise the fields tell writeLineEdit what to store. Callers
// must look at reply and noop before writing, and must plan and write in one transaction, because
// the plan rests on the rows read here. merchant is null for the desk.
AppointmentBook::LineEditPlan AppointmentBook::planLineEdit(const db::Appointment& dispatched, const JsonBody& edit,
                                                            const MerchantCheck* merchant) {
    LineEditPlan plan;
    const auto answer = [&](int status, const std::string& code) {
        plan.reply = lineEditError(status, code);
        return plan;
    };
    constexpr std::string_view invalidEdit = "invalid_edit_line";
    // A member sent as null still counts as sent. This matters for durationOverrideMin: sent with
    // an empty length it clears the line's override, while an absent one leaves the override
    // alone.
    const auto sent = [&](const char* key) { return edit.state(key) != JsonBody::State::absent; };
    const bool hasStaff = sent("staffId");
    const bool hasStart = sent("startOffsetMin");
    const bool hasLength = sent("durationOverrideMin");
    std::optional<std::int64_t> lineId, staffId, startOffset, length;
    bool moveStart = false;
    std::optional<QDateTime> expectedStart;
    try {
        // Every fault of the edit's own members first, then those of its timing.
        lineId = edit.requiredId("lineId", invalidEdit);
        plan.lineId = *lineId;
        if (hasStaff)
            staffId = edit.requiredId("staffId", invalidEdit);
        moveStart = edit.optionalBool("moveStartToFirstService", invalidEdit).value_or(false);
        if (const auto text = edit.optionalText("expectedStart", invalidEdit)) {
            expectedStart = parseApptDateTime(*text);
            if (!expectedStart)
                edit.refuse("expectedStart", invalidEdit);
        }
        if (moveStart && !expectedStart)
            edit.refuse("expectedStart", invalidEdit);
        // moveStartToFirstService only accompanies another change, so a body that asks for it
        // alone is refused.
        if (!hasStaff && !hasStart && !hasLength)
            return answer(400, "invalid_edit_line");
        if (hasStart)
            startOffset = edit.requiredInt("startOffsetMin", "invalid_timing");
        length = edit.optionalInt("durationOverrideMin", "invalid_timing");
    } catch (const HttpError& refused) {
        plan.reply = HttpResponse::json(refused.status(), appointmentErrorBody(refused.code(), refused.extra()));
        return plan;
    }

    // Read again because the caller's row may have been loaded before the transaction began. The
    // checks below and the write use this copy.
    const auto appt = findAppointment(dispatched.id);
    if (!appt)
        return answer(400, "invalid_edit_line");
    plan.appt = *appt;
    std::map<std::int64_t, db::AppointmentService> live;
    for (auto& line : db_.appointmentServices().select(
             db::Where("appointment_id = ? AND " + liveAppointmentLinesSql(), {appt->id}), "ORDER BY id")) {
        plan.liveLineIds.push_back(line.id);
        live.emplace(line.id, std::move(line));
    }
    const auto edited = live.find(*lineId);
    if (edited == live.end())
        return answer(400, "invalid_edit_line");
    // Both sides are cut to the minute, so a difference in seconds alone does not count as a
    // changed start.
    if (moveStart && minuteOf(appt->scheduledAt) != minuteOf(apptInstant(*expectedStart)))
        return answer(409, "appointment_time_changed");
    // Sending the staff member the line already has is no staff change, but sending either timing
    // member is a timing change even if the value stays the same. Timing may be edited in any live
    // status, staff only while the appointment is scheduled.
    plan.staffChange = staffId && *staffId != edited->second.staffId;
    plan.timingChange = hasStart || hasLength;
    if (!isLiveAppointmentStatus(appt->status) || (plan.staffChange && appt->status != "scheduled"))
        return answer(409, "invalid_status");
    if (!plan.staffChange && !plan.timingChange) {
        plan.noop = true;
        return plan;
    }
    if (plan.staffChange)
        plan.newStaff = staffId;

    const bool allow = allowDuringProcessing();
    std::map<std::int64_t, std::int64_t> overrides;
    if (plan.staffChange)
        overrides[*lineId] = *staffId;
    if (!plan.timingChange) {
        auto shapes = occupancy_.reassignTimelines(appt->id, appt->endAt, appt->overrideMinutes, appt->scheduledAt, overrides);
        plan.current = std::move(shapes.current);
        plan.next = std::move(shapes.reshaped);
    } else {
        plan.current = occupancy_.timelineOfStored(appt->id, appt->endAt, appt->overrideMinutes, appt->scheduledAt);
        // Every live line gets explicit timing here, not just the edited one. A line without a
        // stored offset is pinned to the start it has in the current timeline, so the edit does
        // not shift its neighbours.
        std::map<std::int64_t, booking::LineTiming> timing;
        for (const auto& [id, line] : live) {
            std::optional<std::int64_t> offset = line.startOffsetMin;
            if (!offset) {
                const booking::LineSegment* segment = plan.current.segmentOf(id);
                if (!segment)
                    return answer(400, "invalid_edit_line");
                offset = segment->startMin;
            }
            timing[id] = {*offset, line.durationOverrideMin};
        }
        booking::LineTiming& mine = timing[*lineId];
        if (hasStart)
            mine.startOffsetMin = *startOffset;
        if (hasLength)
            mine.durationOverrideMin = length;
        if (const auto problem = booking::checkLineTiming(mine.startOffsetMin, mine.durationOverrideMin))
            return answer(400, booking::timingProblemCode(*problem));
        plan.next = occupancy_.timelineOf(appt->id, overrides, &timing);
        if (moveStart) {
            // The smallest offset is the idle time before the first service. With lines at 15 and
            // 30 minutes the start can move by 15; with a line at 0 it stays where it is.
            std::int64_t earliest = mine.startOffsetMin;
            for (const auto& [id, t] : timing)
                earliest = std::min(earliest, t.startOffsetMin);
            if (earliest > 0 && appt->status != "scheduled")
                return answer(409, "invalid_status");
            plan.movedMinutes = std::max<std::int64_t>(earliest, 0);
        }
        plan.timing = std::move(timing);
    }

    if (merchant && *merchant) {
        MerchantCheckArgs args;
        // The check gets the old start as the new one even when the start will move. The offsets
        // in the next timeline still count from the old start at this point, so the two must go
        // together.
        args.oldStart = apptLocal(appt->scheduledAt);
        args.newStart = args.oldStart;
        args.current = &plan.current;
        args.next = &plan.next;
        if (plan.staffChange)
            args.staffChangedLineIds.insert(*lineId);
        if (const auto code = (*merchant)(args))
            return answer(409, *code);
    }
    try {
        reshapeCheck(allow, appt->id, plan.current, plan.next, appt->scheduledAt,
                     plan.staffChange ? std::vector<std::int64_t>{*staffId} : std::vector<std::int64_t>{});
    } catch (const AppointmentRefusal& refusal) {
        plan.reply = refusalResponse(refusal);
        return plan;
    }

    // The total counts from the old start, so the end is taken from there and not from the new
    // start. For a 10:00 start, a total of 60 and 15 minutes moved, the appointment runs from
    // 10:15 to 11:00.
    plan.newEnd = plusMinutes(appt->scheduledAt, plan.next.totalMin);
    plan.moveEnd = plan.timingChange || plan.next.totalMin != plan.current.totalMin;
    plan.newStart = plusMinutes(appt->scheduledAt, plan.movedMinutes);
    // The offsets shrink by what the start gained, so each service keeps its clock time: 15 and 30
    // become 0 and 15. Minutes are moved only in the timing branch above, which also fills
    // plan.timing, so the dereference holds.
    if (plan.movedMinutes >= 1)
        for (auto& [id, t] : *plan.timing)
            t.startOffsetMin -= plan.movedMinutes;
    // Conflicts are only collected here. The desk's route writes anyway and reports them, while
    // the merchant edit refuses on them.
    if (plan.moveEnd)
        plan.resourceConflicts = resourceConflictIds(db_, appt->id, plan.newStart, plan.newEnd, heldResourceIds(db_, appt->id))
                                     .value_or(std::vector<std::int64_t>{});
    // Decides whether a pending reschedule request blocks the edit. It does when the stored end
    // really changes, when the start moves, or when a merchant edits timing at all, even if the
    // end comes out the same.
    plan.movesTime = (plan.moveEnd && (!appt->endAt || appt->endAt->storedSeconds() != plan.newEnd.storedSeconds())) ||
                     (merchant && *merchant && plan.timingChange) || plan.movedMinutes > 0;
    if (plan.movesTime && reschedulePending(appt->id))
        return answer(409, "reschedule_request_pending");
    if (moveStart)
        plan.startMovedMin = plan.movedMinutes;
    return plan;
}

// Stores a plan that has neither a reply nor a noop. The pending reschedule is checked before the
// first write, so a refusal there leaves the rows untouched.
void AppointmentBook::writeLineEdit(const LineEditPlan& plan, const std::string& deviceId) {
    const std::int64_t id = plan.appt.id;
    refuseWhileReschedulePending(id, plan.movesTime);
    if (plan.staffChange) {
        db::AppointmentServicesCompanion change;
        change.staffId = *plan.newStaff;
        db_.appointmentServices().update(change, db::Where("id = ?", {plan.lineId}));
    }
    if (plan.timing) {
        for (const auto& [lineId, timing] : *plan.timing) {
            db::AppointmentServicesCompanion change;
            change.startOffsetMin = timing.startOffsetMin;
            change.durationOverrideMin = db::Value<std::int64_t>(timing.durationOverrideMin);
            db_.appointmentServices().update(change, db::Where("id = ?", {lineId}));
        }
    }
    // The lines live in their own table, so the appointment's version is bumped here to mark the
    // change. A timing edit also sets moveEnd and bumps it again below.
    if (plan.staffChange || plan.timing) {
        db::AppointmentsCompanion change;
        change.deviceId = deviceId;
        db::writeBumpingVersion(db_.appointments(), change, db::Where("id = ?", {id}));
    }
    if (plan.moveEnd) {
        db::AppointmentsCompanion change;
        change.endAt = plan.newEnd;
        change.deviceId = deviceId;
        if (plan.movedMinutes >= 1)
            change.scheduledAt = plan.newStart;
        // Explicit line timing replaces a length set for the whole appointment, so that override
        // is cleared. A staff change alone keeps it.
        if (plan.timingChange)
            change.overrideMinutes = db::Value<std::int64_t>::null();
        db::writeBumpingVersion(db_.appointments(), change, db::Where("id = ?", {id}));
    }
    // The resource holds carry their own copy of the times and must follow the appointment's start
    // and end.
    if (plan.moveEnd || plan.staffChange || plan.timing) {
        db::AppointmentResourcesCompanion resources;
        resources.deviceId = deviceId;
        if (plan.movedMinutes >= 1)
            resources.startAt = plan.newStart;
        if (plan.moveEnd)
            resources.endAt = plan.newEnd;
        db_.appointmentResources().update(resources, db::Where("appointment_id = ?", {id}));
    }
}

HttpResponse AppointmentBookingRoutes::editLineRoute(HttpRequest& q, const db::Appointment& appt) {
    const JsonBody edit = JsonBody::parseObject(q.body).requiredObject("editLine", "invalid_edit_line");
    const std::string device = apptDeviceId(q);
    LineEditPlan plan;
    // Planning and writing share one transaction. The plan is declared outside it because the
    // reply afterwards still needs the conflicts and the moved minutes.
    const std::optional<HttpResponse> early = db_.transaction([&]() -> std::optional<HttpResponse> {
        plan = planLineEdit(appt, edit, nullptr);
        if (plan.reply)
            return plan.reply;
        if (plan.noop)
            return appointmentReply(plan.appt.id);
        writeLineEdit(plan, device);
        return std::nullopt;
    });
    if (early)
        return *early;
    return appointmentReply(appt.id, plan.resourceConflicts, plan.startMovedMin);
}

// Returns the refusal code, or nothing both when the edit was written and when it changed nothing.
// Refusals are thrown inside the transaction and turned into codes outside it. A missing
// appointment is a caller's error instead: it throws a runtime_error that the handler below does
// not catch.
std::optional<std::string> AppointmentMerchantOperations::editLineForMerchant(std::int64_t appointmentId, const json& edit,
                                                                   const MerchantCheck& check,
                                                                   const std::string& deviceId) {
    if (!edit.is_object())
        return std::string("invalid_edit_line");
    const JsonBody reader{json(edit)};
    try {
        db_.transaction([&] {
            const auto appt = findAppointment(appointmentId);
            if (!appt)
                throw std::runtime_error("the appointment of a merchant line edit does not exist");
            const LineEditPlan plan = planLineEdit(*appt, reader, &check);
            if (plan.reply)
                throw AppointmentRefusal(409, codeOfRefusal(*plan.reply));
            if (plan.noop)
                return;
            // A merchant edit never overfills a resource.
            if (!plan.resourceConflicts.empty())
                throw AppointmentRefusal(409, "resource_conflict");
            writeLineEdit(plan, deviceId);
        });
    } catch (const AppointmentRefusal& refusal) {
        return refusal.code();
    }
    return std::nullopt;
}

} // namespace glimmerpad::network

// Every time change of a stored appointment passes the reschedule check: the move route, the PATCH
// reschedule and resize, the previews with their free-start search and the merchant reschedules.

#include "core/appointments/appointment_body.h"
#include "core/appointments/appointment_move_routes.h"
#include "core/appointments/appointment_status_routes.h"
#include "core/appointments/appointment_text.h"
#include "core/appointments/resource_bookings.h"
#include "core/booking/store_hours.h"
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

// Carries the code alone, without the user message that appointmentErrorBody may add.
HttpResponse rescheduleBareRefusal(int status, const std::string& code) {
    return HttpResponse::json(status, ordered_json{{"error", code}});
}

// The preview's view of a refusal reply: its code, and its conflicts or resource ids when it has them.
ordered_json previewRefusalObject(const HttpResponse& reply) {
    ordered_json out = ordered_json::object();
    out["code"] = codeOfRefusal(reply);
    // Parsing with exceptions turned off gives a discarded value for a malformed body; the preview
    // then shows just the code.
    const auto body = ordered_json::parse(reply.body, nullptr, false);
    if (!body.is_discarded() && body.is_object()) {
        if (body.contains("conflicts"))
            out["conflicts"] = body["conflicts"];
        if (body.contains("resourceIds"))
            out["resourceIds"] = body["resourceIds"];
    }
    return out;
}

} // namespace

// Tests a new start or length without writing anything. The first failing test fills `refusal` and
// ends the check, which lets previews show the reply and routes return it. The caller writes
// `newEnd` and `requiredResourceIds` itself, and only when there is no refusal.
RescheduleCheck AppointmentBook::checkReschedule(const db::Appointment& appt, const db::DateTime& proposedStart,
                                                    const RescheduleOptions& options) {
    RescheduleCheck out;
    if (!isLiveAppointmentStatus(appt.status)) {
        out.refusal = rescheduleBareRefusal(409, "invalid_status");
        return out;
    }
    // Only a resize is barred by explicit timings, and by a party below: it sets one length for
    // the whole appointment, while a move keeps the lines' own timing.
    if (options.isResize && occupancy_.hasExplicitTiming(appt.id)) {
        out.refusal = HttpResponse::json(409, appointmentErrorBody("explicit_timing"));
        return out;
    }
    if (options.isResize && occupancy_.isParty(appt.id)) {
        out.refusal = HttpResponse::json(409, appointmentErrorBody("party_timing"));
        return out;
    }
    std::vector<std::int64_t> serviceIds;
    std::vector<std::int64_t> staffToTest;
    for (const auto& row : db_.select("SELECT id, service_id, staff_id FROM appointment_services WHERE appointment_id = ? "
                                      "AND " +
                                          liveAppointmentLinesSql() + " ORDER BY id",
                                      {appt.id})) {
        serviceIds.push_back(apptInt(row[1]));
        const auto named = options.staffOverrides.find(apptInt(row[0]));
        const std::int64_t staff = named == options.staffOverrides.end() ? apptInt(row[2]) : named->second;
        if (std::find(staffToTest.begin(), staffToTest.end(), staff) == staffToTest.end())
            staffToTest.push_back(staff);
    }
    const bool allow = allowDuringProcessing();

    // The timeline fixes the length that all later tests use: the requested minutes for a resize,
    // a reshaped one when lines change staff, else the one that follows from the stored values.
    booking::ServiceTimeline timeline;
    if (options.isResize)
        timeline = occupancy_.timelineOf(appt.id, {}, nullptr, false, options.resizeMinutes);
    else if (!options.staffOverrides.empty())
        timeline = occupancy_.reassignTimelines(appt.id, appt.endAt, appt.overrideMinutes, appt.scheduledAt,
                                                options.staffOverrides)
                       .reshaped;
    else
        timeline = occupancy_.timelineOfStored(appt.id, appt.endAt, appt.overrideMinutes, appt.scheduledAt);

    // The end follows from the timeline and not from the stored end: a start at 14:00 with 75
    // minutes ends at 15:15.
    out.newEnd = plusMinutes(proposedStart, timeline.totalMin);
    // Nothing moves only if both start and end stay the same to the second. An appointment without
    // a stored end therefore counts as moving.
    out.moves = !(proposedStart.storedSeconds() == appt.scheduledAt.storedSeconds() && appt.endAt &&
                  appt.endAt->storedSeconds() == out.newEnd.storedSeconds());
    // Only a real change of time has to wait for a pending request; handing a line to other staff
    // at unchanged times passes.
    if (out.moves && reschedulePending(appt.id)) {
        out.refusal = refusalResponse(AppointmentRefusal(409, "reschedule_request_pending"));
        return out;
    }
    // Both timeline pointers lead to the same local object, so the merchant check compares starts
    // only, and it must not keep the pointers after it returns.
    if (options.merchantCheck) {
        MerchantCheckArgs args;
        args.oldStart = apptLocal(appt.scheduledAt);
        args.newStart = apptLocal(proposedStart);
        args.current = &timeline;
        args.next = &timeline;
        if (const auto code = options.merchantCheck(args)) {
            out.refusal = refusalResponse(AppointmentRefusal(409, *code));
            return out;
        }
    }
    // Ignoring conflicts skips the staff test here and the room test below, but the rooms are
    // still worked out, so the caller can book them.
    if (!options.ignoreConflicts) {
        try {
            // Reports a conflict by throwing; the catch turns that into a reply, so this method's
            // callers find it in `refusal` like the other outcomes.
            reshapeCheck(allow, appt.id, timeline, timeline, proposedStart, staffToTest, !options.staffOverrides.empty());
        } catch (const AppointmentRefusal& refusal) {
            out.refusal = refusalResponse(refusal);
            return out;
        }
    }
    // Rooms the appointment already holds come before those its services require, so a move keeps
    // an earlier choice of rooms. The services decide only when it holds none.
    out.requiredResourceIds = heldResourceIds(db_, appt.id);
    if (out.requiredResourceIds.empty())
        out.requiredResourceIds = resourcesRequiredByServices(db_, serviceIds);
    if (!out.requiredResourceIds.empty() && !options.ignoreConflicts) {
        // Measured over the new span, from the proposed start to `newEnd`, against the capacity of
        // each room, so an overlap is not by itself a conflict.
        const auto full = booking::checkResourceConflict(
            liveResourceBookingsOverlapping(db_, proposedStart, out.newEnd, appt.id), proposedStart.msSinceEpoch(),
            out.newEnd.msSinceEpoch(), out.requiredResourceIds, resourceCapacities(db_, out.requiredResourceIds));
        if (full.hasConflict) {
            // The ids of the full rooms travel in the body, from which previewRefusalObject copies
            // them.
            out.refusal =
                HttpResponse::json(409, ordered_json{{"error", "resource_conflict"}, {"resourceIds", full.resourceIds}});
            return out;
        }
    }
    return out;
}

// Writes what a check has approved, with `newEnd`, `moves` and the room ids handed in by the
// caller. It tests no staff or room conflicts of its own.
void AppointmentBook::writeReschedule(std::int64_t appointmentId, const std::string& deviceId,
                                         const db::DateTime& newEnd, bool moves,
                                         const std::vector<std::int64_t>& resourceIds, const db::DateTime& newStart,
                                         bool isResize, std::optional<std::int64_t> resizeMinutes) {
    // Comes before the first write, so that a request still pending is noticed while the
    // appointment is untouched.
    refuseWhileReschedulePending(appointmentId, moves);
    db::AppointmentsCompanion change;
    // A resize leaves the start alone and stores the minutes asked for; a move stores the start
    // and leaves the stored minutes as they are.
    if (!isResize)
        change.scheduledAt = newStart;
    change.endAt = newEnd;
    if (isResize)
        change.overrideMinutes = db::Value<std::int64_t>(resizeMinutes);
    change.deviceId = deviceId;
    db::writeBumpingVersion(db_.appointments(), change, db::Where("id = ?", {appointmentId}));
    // An empty list leaves the present room rows untouched; it doesn't clear them.
    if (resourceIds.empty())
        return;
    db_.appointmentResources().deleteWhere(db::Where("appointment_id = ?", {appointmentId}));
    std::vector<std::int64_t> written;
    // Ids 4, 4 and 9 give two rows, one for 4 and one for 9.
    for (const std::int64_t id : resourceIds) {
        if (std::find(written.begin(), written.end(), id) != written.end())
            continue;
        written.push_back(id);
        // A resize keeps the start, which its callers hand in as the new start.
        auto row = db::AppointmentResourcesCompanion::insert(appointmentId, id, newStart, newEnd);
        row.deviceId = deviceId;
        db_.appointmentResources().insert(row);
    }
}

// ---- move ----------------------------------------------------------------------------------------

HttpResponse AppointmentMoveRoutes::move(HttpRequest& q) {
    const std::int64_t id = pathId(q);
    const std::string device = apptDeviceId(q);
    const auto invalid = [] { return HttpResponse::json(400, appointmentErrorBody("invalid_move")); };
    // A move names its start and its lines' staff, nothing else; every fault is "invalid_move".
    const JsonBody body = JsonBody::parseObject(q.body, "invalid_move", "invalid_move");
    // Unknown members are refused rather than ignored, so a caller can't believe that another
    // change was made along with the move.
    for (const auto& [key, value] : body.json().items())
        if (key != "scheduledAt" && key != "services")
            body.refuse(key);
    const auto parsedStart = parseApptDateTime(body.requiredText("scheduledAt"));
    if (!parsedStart)
        body.refuse("scheduledAt");
    const JsonList services = body.requiredArray("services");
    if (services.empty())
        body.refuse("services");
    const db::DateTime start = apptInstant(*parsedStart);
    std::vector<std::pair<std::int64_t, std::int64_t>> requested;
    // The map feeds the check and finds repeated lines; `requested` keeps the pairs in the order
    // they were sent.
    std::map<std::int64_t, std::int64_t> overrides;
    for (std::size_t i = 0; i < services.size(); ++i) {
        const JsonBody entry = services.object(i);
        // Exactly two members, and both "id" and "staffId" are required below, so an entry has no
        // room for a third.
        if (entry.json().size() != 2)
            services.refuse(i);
        const std::int64_t lineId = entry.requiredId("id");
        const std::int64_t staffId = entry.requiredId("staffId");
        // A line named twice would leave open which staff member gets it.
        if (overrides.count(lineId))
            entry.refuse("id");
        overrides[lineId] = staffId;
        requested.emplace_back(lineId, staffId);
    }

    // The refusals are returned, not thrown, and each return comes before the first write, so
    // there is nothing to undo. Check and writes share one transaction and see the same rows.
    const std::optional<HttpResponse> early = db_.transaction([&]() -> std::optional<HttpResponse> {
        const auto appt = findAppointment(id);
        if (!appt)
            return rescheduleBareRefusal(404, "not_found");
        std::set<std::int64_t> lineIds;
        // A line of another appointment makes the whole move invalid.
        for (const auto& row : db_.select("SELECT id FROM appointment_services WHERE appointment_id = ?", {id}))
            lineIds.insert(apptInt(row[0]));
        // A set, so that the number of rows found can be compared with it: staff 5, 5 and 8 become
        // two ids, and two rows must come back.
        std::set<std::int64_t> staffIds;
        for (const auto& [lineId, staffId] : requested) {
            if (!lineIds.count(lineId))
                return invalid();
            staffIds.insert(staffId);
        }
        const std::vector<std::int64_t> staffList(staffIds.begin(), staffIds.end());
        const auto found = db_.select("SELECT id FROM staff WHERE id IN " + apptPlaceholders(staffList.size()),
                                      apptBinds(staffList));
        if (found.size() != staffList.size())
            return invalid();
        RescheduleOptions options;
        options.staffOverrides = overrides;
        // The overrides make the check test the new staff of each named line; lines the request
        // doesn't name are tested with the staff they have.
        const RescheduleCheck check = checkReschedule(*appt, start, options);
        if (check.refusal)
            return *check.refusal;
        db::AppointmentsCompanion change;
        change.scheduledAt = start;
        change.endAt = check.newEnd;
        change.deviceId = device;
        db::writeBumpingVersion(db_.appointments(), change, db::Where("id = ?", {id}));
        for (const auto& [lineId, staffId] : requested) {
            db::AppointmentServicesCompanion line;
            line.staffId = staffId;
            // Bound to the appointment as well as to the line, so the update can't reach a line
            // elsewhere.
            db_.appointmentServices().update(line, db::Where("id = ? AND appointment_id = ?", {lineId, id}));
        }
        // The old room rows carry the old times, so they are replaced by rows over the new span.
        // An appointment that needs no rooms skips this.
        if (!check.requiredResourceIds.empty()) {
            db_.appointmentResources().deleteWhere(db::Where("appointment_id = ?", {id}));
            for (const std::int64_t resource : check.requiredResourceIds) {
                auto row = db::AppointmentResourcesCompanion::insert(id, resource, start, check.newEnd);
                row.deviceId = device;
                db_.appointmentResources().insert(row);
            }
        }
        return std::nullopt;
    });
    if (early)
        return *early;
    // Built after the transaction has ended, so it shows the stored result.
    return appointmentReply(id);
}

// ---- previews ------------------------------------------------------------------------------------

HttpResponse AppointmentMoveRoutes::preview(HttpRequest& q) {
    const std::int64_t id = pathId(q);
    // A preview asks for one thing: a reschedule, or a line edit (with staff to try it with); any other
    // body is "unsupported_preview".
    const JsonBody body = JsonBody::parseObject(q.body, "unsupported_preview", "unsupported_preview");
    // Counting the members catches what the named keys don't: "reschedule" beside any other key
    // fails both branches below and is refused.
    const std::size_t members = body.json().size();
    const auto sent = [&](const char* key) { return body.state(key) != JsonBody::State::absent; };

    std::optional<QDateTime> rescheduleTo;
    std::optional<JsonBody> editLine;
    std::vector<std::int64_t> alsoStaffIds;
    if (members == 1 && sent("reschedule")) {
        const JsonBody r = body.requiredObject("reschedule");
        rescheduleTo = parseApptDateTime(r.requiredText("scheduledAt"));
        if (!rescheduleTo)
            r.refuse("scheduledAt");
    } else if (sent("editLine") && (members == 1 || (members == 2 && sent("alsoStaffIds")))) {
        editLine = body.requiredObject("editLine");
        // Staff ids named more than once are kept once, in the order sent, so each is tried a
        // single time.
        if (const auto list = body.optionalArray("alsoStaffIds"))
            for (std::size_t i = 0; i < list->size(); ++i)
                if (const std::int64_t staff = list->id(i);
                    std::find(alsoStaffIds.begin(), alsoStaffIds.end(), staff) == alsoStaffIds.end())
                    alsoStaffIds.push_back(staff);
    } else {
        throw HttpError(400, "unsupported_preview");
    }

    const auto appt = findAppointment(id);
    if (!appt)
        return rescheduleBareRefusal(404, "not_found");

    if (rescheduleTo) {
        // Uses the same check as the move, without staff overrides. A refusal is an answer here
        // and not an error: the reply stays 200, with "ok" false and the refusal as an object.
        const RescheduleCheck check = checkReschedule(*appt, apptInstant(*rescheduleTo));
        ordered_json out = ordered_json::object();
        out["ok"] = !check.refusal;
        out["refusal"] = check.refusal ? previewRefusalObject(*check.refusal) : ordered_json(nullptr);
        ordered_json suggestions = ordered_json::array();
        if (check.refusal) {
            const std::string code = codeOfRefusal(*check.refusal);
            // Only these two refusals can go away at another start; a wrong status or a pending
            // request would refuse the other times as well, so no search is made.
            if (code == "staff_conflict" || code == "resource_conflict")
                for (const auto& start : freeStartsNear(*appt, *rescheduleTo))
                    suggestions.push_back(start);
        }
        out["suggestions"] = std::move(suggestions);
        return HttpResponse::json(200, out);
    }

    // The plans read only: nothing of a preview is written.
    const LineEditPlan plan = planLineEdit(*appt, *editLine, nullptr);
    ordered_json out = ordered_json::object();
    const std::optional<HttpResponse>& refused = plan.reply;
    out["ok"] = !refused;
    out["refusal"] = refused ? previewRefusalObject(*refused) : ordered_json(nullptr);
    ordered_json busy = ordered_json::array();
    // Staff are tried only for a line that belongs to this appointment; otherwise "busyStaff"
    // stays an empty array.
    if (plan.lineId != 0 &&
        !db_.select("SELECT 1 FROM appointment_services WHERE id = ? AND appointment_id = ?", {plan.lineId, id}).empty()) {
        for (const std::int64_t staffId : alsoStaffIds) {
            // Each trial repeats the whole edit with just the staff member swapped, on a copy, so
            // one trial can't affect the next.
            json trial = editLine->json();
            trial["staffId"] = staffId;
            const std::optional<HttpResponse> trialReply = planLineEdit(*appt, JsonBody(std::move(trial)), nullptr).reply;
            // Other refusals don't make a person busy. If staff 5 is refused for another reason
            // and staff 8 with "staff_conflict", only 8 is listed.
            if (trialReply && codeOfRefusal(*trialReply) == "staff_conflict") {
                const ordered_json refusal = previewRefusalObject(*trialReply);
                busy.push_back({{"staffId", staffId},
                                {"conflicts", refusal.contains("conflicts") ? refusal["conflicts"] : ordered_json::array()}});
            }
        }
    }
    out["busyStaff"] = std::move(busy);
    return HttpResponse::json(200, out);
}

HttpResponse AppointmentStatusRoutes::reopenPreview(HttpRequest& q) {
    const auto appt = findAppointment(pathId(q));
    if (!appt)
        return rescheduleBareRefusal(404, "not_found");
    // Runs the same plan as the reopen, but not the staff and room tests of reviveSteps, so an
    // appointment shown as allowed can still be refused for a staff conflict.
    const ReopenPlan plan = planAppointmentReopen(db_, *appt);
    if (!plan.allowed)
        return HttpResponse::json(200, ordered_json{{"allowed", false}, {"error", plan.error}});
    return HttpResponse::json(200, ordered_json{{"allowed", true},
                                                {"target", plan.target},
                                                {"ticketId", plan.ticketId ? ordered_json(*plan.ticketId) : ordered_json()}});
}

// Searches outwards from the requested time within its local day, so suggestions come nearest
// first and not in clock order. From 14:00 in steps of 15 minutes it tries 14:15, 13:45, 14:30,
// 13:30 and so on.
std::vector<std::string> AppointmentBook::freeStartsNear(const db::Appointment& appt, const QDateTime& requestedIn) {
    constexpr int kMaxSuggestions = 6;
    constexpr int kMaxChecked = 40;
    const db::StoreSetting settings = db::readStoreSettings(db_);
    // The step must be positive: with zero the candidates would never leave the day and the loop
    // below would have no such end.
    const std::int64_t step = settings.apptSlotIntervalMinutes > 0 ? settings.apptSlotIntervalMinutes : 15;
    const booking::StoreHours hours = booking::StoreHours::parseStored(settings.storeHoursJson, settings.holidaysJson);
    const QDateTime requested = requestedIn.toLocalTime();
    const QDate day = requested.date();
    const QDateTime current = now();

    std::vector<std::string> out;
    int checked = 0;
    for (std::int64_t d = 1;; ++d) {
        const QDateTime later = requested.addSecs(d * step * 60);
        const QDateTime earlier = requested.addSecs(-d * step * 60);
        // Stops only when both sides have left the day. From 23:00 in steps of 15 minutes the
        // later side is gone at the fourth step, while the earlier side goes on.
        if (later.date() != day && earlier.date() != day)
            break;
        for (const QDateTime& candidate : {later, earlier}) {
            // Tested before each candidate, so the search can stop between the later and the
            // earlier time of one step. The second limit bounds the database work on a full day.
            if (static_cast<int>(out.size()) >= kMaxSuggestions || checked >= kMaxChecked)
                return out;
            // Times on another day, in the past or equal to the present start are passed over
            // without counting towards the limit of checks.
            if (candidate.date() != day || candidate < current ||
                apptInstant(candidate).storedSeconds() == appt.scheduledAt.storedSeconds())
                continue;
            // Opening hours are asked in minutes since midnight, so 13:45 is 825. Closed times
            // don't use up a check either.
            if (!hours.isOpenAt(day, candidate.time().hour() * 60 + candidate.time().minute()))
                continue;
            ++checked;
            // A full check without options, as in the preview of the requested time, so a
            // suggestion passes the same tests that refused that time.
            if (!checkReschedule(appt, apptInstant(candidate)).refusal)
                out.push_back(apptLocalIso(candidate));
        }
    }
    return out;
}

} // namespace glimmerpad::network

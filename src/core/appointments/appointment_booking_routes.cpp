// The routes of the book and of a booking's shape: see appointment_booking_routes.h.

#include "core/appointments/appointment_booking_routes.h"

#include "core/appointments/appointment_text.h"
#include "core/appointments/resource_bookings.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/appointment_resources_table.h"
#include "core/database/tables/appointment_services_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/request_values.h"

#include <QStringList>

namespace glimmerpad::network {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

HttpResponse bookingRouteNotFound() {
    return HttpResponse::json(404, ordered_json{{"error", "not_found"}});
}

// A query date-time; 400 "invalid_query" naming the parameter when it does not parse.
std::optional<db::DateTime> apptQueryInstant(const HttpRequest& request, const char* name) {
    const auto text = queryValue(request, name);
    // An absent parameter is no error: the empty result tells list() to leave that filter out.
    // Only text that is present and does not parse is refused.
    if (!text)
        return std::nullopt;
    const auto parsed = parseApptDateTime(*text);
    if (!parsed)
        throw HttpError(400, "invalid_query", {{"field", name}});
    return apptInstant(*parsed);
}

} // namespace

void AppointmentBookingRoutes::mount(Router& r) {
    // Reads are mounted plain and writes through the idempotent wrapper, so a repeated POST or
    // DELETE with the same Idempotency-Key is handled by the guard and not by the route itself.
    r.get("/api/appointments", plain([this](HttpRequest& q) { return list(q); }));
    r.get("/api/appointments/<id>", plain([this](HttpRequest& q) { return get(q); }));
    r.post("/api/appointments", idempotent([this](HttpRequest& q) { return create(q); }, false));
    r.post("/api/appointments/recurring", idempotent([this](HttpRequest& q) { return createRecurring(q); }, false));
    // Other route classes mount this same PATCH path. The set names the kinds answered here, and a
    // body of another kind lets the router try the next class. The first false leaves a body that
    // is no JSON object to another class as well.
    r.patch("/api/appointments/<id>",
            changeRoute({AppointmentPatchKind::guest, AppointmentPatchKind::line, AppointmentPatchKind::editLine,
                         AppointmentPatchKind::timing},
                        false, false,
                        [this](HttpRequest& q, AppointmentPatchKind kind, const db::Appointment& appt) {
                            return change(q, kind, appt);
                        }));
    r.del("/api/appointments/<id>", idempotent([this](HttpRequest& q) { return remove(q); }, false));
}

HttpResponse AppointmentBookingRoutes::change(HttpRequest& q, AppointmentPatchKind kind, const db::Appointment& appt) {
    // The default branch stands for the timing kind, because changeRoute passes on only the four
    // kinds listed in mount(). A kind added to that list needs its own case here, or it would run
    // as a timing change.
    switch (kind) {
    case AppointmentPatchKind::guest: return guestChange(q, appt);
    case AppointmentPatchKind::line: return lineChange(q, appt);
    case AppointmentPatchKind::editLine: return editLineRoute(q, appt);
    default: return timingRoute(q, appt);
    }
}

// ---- reads --------------------------------------------------------------------------------------

HttpResponse AppointmentBookingRoutes::list(HttpRequest& q) {
    // The always-true start lets each filter append its own " AND ..." without knowing whether it
    // is the first. The binds are positional, so every filter must add its values in the order of
    // its question marks.
    std::string condition = "1 = 1";
    std::vector<db::SqlValue> binds;
    if (const auto from = apptQueryInstant(q, "from")) {
        condition += " AND scheduled_at >= ?";
        binds.emplace_back(from->storedSeconds());
    }
    // Both ends of a range are inclusive: an appointment that starts exactly at "to" is listed.
    // Comparisons use the stored seconds, the form the column holds.
    if (const auto to = apptQueryInstant(q, "to")) {
        condition += " AND scheduled_at <= ?";
        binds.emplace_back(to->storedSeconds());
    }
    if (const auto from = apptQueryInstant(q, "checkedInFrom")) {
        condition += " AND checked_in_at >= ?";
        binds.emplace_back(from->storedSeconds());
    }
    if (const auto to = apptQueryInstant(q, "checkedInTo")) {
        condition += " AND checked_in_at <= ?";
        binds.emplace_back(to->storedSeconds());
    }
    // The status filter is a comma-separated list with spaces trimmed: "scheduled, checked_in"
    // gives two items, two placeholders and two binds. An empty value counts as no filter.
    if (const auto status = queryValue(q, "status"); status && !status->empty()) {
        std::vector<std::string> items;
        for (const QString& item : QString::fromStdString(*status).split(QLatin1Char(',')))
            items.push_back(item.trimmed().toStdString());
        condition += " AND status IN " + apptPlaceholders(items.size());
        binds.insert(binds.end(), items.begin(), items.end());
    }
    // The raw text is tested first so that a missing customerId means no filter, while one that is
    // present but not a number is answered with 400.
    if (queryValue(q, "customerId")) {
        const auto customerId = queryInt(q, "customerId");
        if (!customerId)
            throw HttpError(400, "invalid_query", {{"field", "customerId"}});
        // The customer matches as the booker or as a guest who is still in the party. EXISTS keeps
        // an appointment to one row even if the customer holds several guest places, which a join
        // would repeat. The id is bound twice, once for each question mark.
        condition += " AND (customer_id = ? OR EXISTS (SELECT 1 FROM appointment_guests g WHERE g.appointment_id = "
                     "appointments.id AND g.customer_id = ? AND g.removed_at IS NULL))";
        binds.emplace_back(*customerId);
        binds.emplace_back(*customerId);
    }
    // The id breaks ties between appointments with the same start, so the order stays the same
    // from one request to the next.
    const auto rows = db_.appointments().select(db::Where(condition, binds), "ORDER BY scheduled_at, id");
    ordered_json out = ordered_json::array();
    for (const auto& h : hydrateMany(rows))
        out.push_back(appointmentToJson(h));
    return HttpResponse::json(200, out);
}

HttpResponse AppointmentBookingRoutes::get(HttpRequest& q) {
    return appointmentReply(pathId(q));
}

// ---- explicit timing -----------------------------------------------------------------------------

HttpResponse AppointmentBookingRoutes::timingRoute(HttpRequest& q, const db::Appointment& dispatched) {
    const JsonBody body = JsonBody::parseObject(q.body);
    const std::string device = apptDeviceId(q);
    std::vector<std::int64_t> conflicts;
    // Everything is decided on a row read again inside the transaction, since the dispatched
    // appointment may have changed or gone since the router read it. A returned reply ends the
    // request early; an empty result means the change was written and the reply is built after the
    // transaction.
    const std::optional<HttpResponse> early = db_.transaction([&]() -> std::optional<HttpResponse> {
        const auto appt = findAppointment(dispatched.id);
        if (!appt)
            return bookingRouteNotFound();
        if (!isLiveAppointmentStatus(appt->status))
            return HttpResponse::json(409, ordered_json{{"error", "invalid_status"}});
        // Null clears the explicit timing; a list sets every line's.
        const auto timing = body.optionalArray("timing", "invalid_timing");
        // Clearing a timing that was never set changes nothing, so the appointment is answered as
        // it is, without a write or a version bump.
        if (!timing && !occupancy_.hasExplicitTiming(appt->id))
            return appointmentReply(appt->id);
        const auto lines = db_.appointmentServices().select(db::Where("appointment_id = ?", {appt->id}), "ORDER BY id");

        std::map<std::int64_t, booking::LineTiming> byLine;
        // The list is checked completely before anything is written. An empty list is refused,
        // because clearing is asked for with null, and a line id given twice is refused instead of
        // letting the later entry win.
        if (timing) {
            constexpr std::string_view invalid = "invalid_timing";
            if (timing->empty())
                body.refuse("timing", invalid);
            for (std::size_t i = 0; i < timing->size(); ++i) {
                const JsonBody element = timing->object(i, invalid);
                const std::int64_t lineId = element.requiredId("id", invalid);
                const std::int64_t start = element.requiredInt("startOffsetMin", invalid);
                const auto length = element.optionalInt("durationOverrideMin", invalid);
                if (byLine.count(lineId))
                    element.refuse("id", invalid);
                requireLineTimingInRange(start, length);
                byLine[lineId] = {start, length};
            }
            bool coversAll = byLine.size() == lines.size();
            for (const auto& line : lines)
                coversAll = coversAll && byLine.count(line.id);
            if (!coversAll)
                body.refuse("timing", "timing_must_cover_all_lines");
        }
        const bool allow = allowDuringProcessing();
        // The stored timeline is compared with the one the change would give. The new one is built
        // from the given map, or without a map when the timing is cleared.
        const auto current = occupancy_.timelineOfStored(appt->id, appt->endAt, appt->overrideMinutes, appt->scheduledAt);
        const auto next = !timing ? occupancy_.timelineOf(appt->id, {}, nullptr, true)
                                  : occupancy_.timelineOf(appt->id, {}, &byLine);
        reshapeCheck(allow, appt->id, current, next, appt->scheduledAt);
        // The end follows from the new timeline: a start at 10:00 and a total of 75 minutes give
        // 11:15. Resources already held that conflict with this window do not stop the change;
        // their ids go out with the reply.
        const db::DateTime newEnd = plusMinutes(appt->scheduledAt, next.totalMin);
        conflicts = resourceConflictIds(db_, appt->id, appt->scheduledAt, newEnd, heldResourceIds(db_, appt->id))
                        .value_or(std::vector<std::int64_t>{});
        // A missing end counts as a move, as does one that differs in stored seconds. Rearranging
        // lines within the same total leaves the end alone, and the pending reschedule check is
        // told so.
        const bool moves = !appt->endAt || appt->endAt->storedSeconds() != newEnd.storedSeconds();
        refuseWhileReschedulePending(appt->id, moves);

        // The writes start only after the checks above have passed.
        db_.transaction([&] {
            for (const auto& line : lines) {
                // A line is absent from the map only when the timing is being cleared, because a
                // given list must cover every line. Its offset and length then both become null.
                db::AppointmentServicesCompanion change;
                const auto given = byLine.find(line.id);
                change.startOffsetMin = given == byLine.end() ? db::Value<std::int64_t>::null()
                                                              : db::Value<std::int64_t>(given->second.startOffsetMin);
                change.durationOverrideMin = given == byLine.end() ? db::Value<std::int64_t>::null()
                                                                   : db::Value<std::int64_t>(given->second.durationOverrideMin);
                db_.appointmentServices().update(change, db::Where("id = ?", {line.id}));
            }
            db::AppointmentsCompanion change;
            change.endAt = newEnd;
            change.deviceId = device;
            // The whole-visit override is cleared together with the new end, which now comes from
            // the line timings alone.
            change.overrideMinutes = db::Value<std::int64_t>::null();
            db::writeBumpingVersion(db_.appointments(), change, db::Where("id = ?", {appt->id}));
            // The resource bookings take the same end as the appointment, so a room is held for
            // exactly as long as the visit is booked.
            db::AppointmentResourcesCompanion resources;
            resources.endAt = newEnd;
            db_.appointmentResources().update(resources, db::Where("appointment_id = ?", {appt->id}));
        });
        return std::nullopt;
    });
    if (early)
        return *early;
    return appointmentReply(dispatched.id, conflicts);
}

} // namespace glimmerpad::network

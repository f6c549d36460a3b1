/*
 * Routes the appointment requests, answers the list and single reads, and holds the helpers for
 * replies, conflict checks and pending reschedules. A read passes through plain; a change passes
 * through idempotent, which adds syncing and, when action tokens are present, the idempotent
 * command around it. In both, a thrown AppointmentRefusal becomes a response next to the route
 * itself. Optional behaviour comes in as hooks in services_, and an unset reschedule hook means
 * there is nothing to do. The current time is taken from clock_.
 */
#include "core/appointments/appointment_handler.h"

#include "core/appointments/appointment_text.h"
#include "core/appointments/resource_bookings.h"
#include "core/booking/explicit_timing.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/sales/idempotent_command.h"
#include "core/sales/sale_session.h"
#include "core/utils/money.h"

#include <QStringList>

namespace glimmerpad::network {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Only a body whose member "reopen" is the JSON value true asks for the reopen permission; text that
// is not a JSON object is not such a body (the dispatcher answers it).
bool isReopenBody(const std::string& body) {
    // Text that doesn't parse counts as no reopen instead of failing here. The string "true" or
    // the number 1 doesn't count either, because the value must be a JSON boolean.
    const auto parsed = parseBodyJson(body);
    if (!parsed || !parsed->is_object())
        return false;
    const auto it = parsed->find("reopen");
    return it != parsed->end() && it->is_boolean() && it->get<bool>();
}

// Turns just these two exceptions into responses. Others, HttpError among them, pass through to
// the caller, so a new kind of refusal needs its own catch here.
template <class F>
HttpResponse answeringRefusals(F&& body) {
    try {
        return body();
    } catch (const AppointmentRefusal& refusal) {
        return refusalResponse(refusal);
    } catch (const MoneyRangeError&) {
        return HttpResponse::json(400, ordered_json{{"error", "invalid_amount"}});
    }
}

// A query date-time; 400 "invalid_query" naming the parameter when it does not parse.
std::optional<db::DateTime> apptQueryInstant(const HttpRequest& request, const char* name) {
    // An absent parameter gives no value, which list takes as no filter; only a present one that
    // doesn't parse is an error.
    const auto text = queryValue(request, name);
    if (!text)
        return std::nullopt;
    const auto parsed = parseApptDateTime(*text);
    if (!parsed)
        throw HttpError(400, "invalid_query", {{"field", name}});
    return apptInstant(*parsed);
}

} // namespace

// The database is dereferenced at once and must be set, while a missing clock falls back to the
// system clock and missing tokens are handled in idempotent. services_ is filled before the
// default below is put into it.
AppointmentHandler::AppointmentHandler(const RouteDeps& deps, AppointmentServices services)
    : db_(*deps.database), tokens_(deps.actionTokens), clock_(deps.clock ? deps.clock : systemClock()),
      syncNow_(deps.syncNow), services_(std::move(services)), occupancy_(*deps.database) {
    if (!services_.openSession)
        services_.openSession = [](db::AppDatabase& db, const QDateTime& now) -> std::optional<std::int64_t> {
            // A check-in books its ticket into the session open now, or into none: it never opens one.
            try {
                return currentOpenSession(db, now);
            } catch (const HttpError& refusal) {
                // Only this code means that no session is open and becomes an empty result. Other
                // failures are thrown on, so they can't pass for a check-in without a session.
                if (refusal.code() != "no_open_session")
                    throw;
                return std::nullopt;
            }
        };
}

// The preview is a POST but goes through plain, like the reads. Only the PATCH of a single
// appointment passes true, since that is where a reopen body asks for a permission.
void AppointmentHandler::mount(Router& r) {
    r.get("/api/appointments", plain(&AppointmentHandler::list));
    r.get("/api/appointments/<id>", plain(&AppointmentHandler::get));
    r.get("/api/appointments/<id>/reopen-preview", plain(&AppointmentHandler::reopenPreview));
    r.post("/api/appointments/<id>/preview", plain(&AppointmentHandler::preview));
    r.post("/api/appointments/<id>/move", idempotent(&AppointmentHandler::move, false));
    r.post("/api/appointments", idempotent(&AppointmentHandler::create, false));
    r.post("/api/appointments/recurring", idempotent(&AppointmentHandler::createRecurring, false));
    r.patch("/api/appointments/<id>", idempotent(&AppointmentHandler::update, true));
    r.patch("/api/appointments/<id>/series-scope", idempotent(&AppointmentHandler::seriesScope, false));
    r.del("/api/appointments/<id>", idempotent(&AppointmentHandler::remove, false));
}

Handler AppointmentHandler::plain(Route route) {
    // The stored lambda keeps this, so the handler must outlive the router it is mounted on.
    return [this, route](HttpRequest& q) {
        return guarded(q, [&] { return answeringRefusals([&] { return (this->*route)(q); }); });
    };
}

// From the outside in, the layers are synced, guarded, runIdempotentCommand, answeringRefusals and
// the route. Refusals are turned into responses innermost, so the idempotent command is handed a
// response for them and not an exception.
Handler AppointmentHandler::idempotent(Route route, bool reopenAsksPermission) {
    return synced([this, route, reopenAsksPermission](HttpRequest& q) {
                      return guarded(q, [&] {
                          const CommandHandler run = [this, route](HttpRequest& request) {
                              return answeringRefusals([&] { return (this->*route)(request); });
                          };
                          if (!tokens_)
                              return run(q);
                          IdempotentCommandOptions options;
                          // The permission is decided from the raw body before the route runs.
                          // Other changes on the same path go without it.
                          if (reopenAsksPermission && isReopenBody(q.body))
                              options.permission = Permission::voidTicket;
                          return runIdempotentCommand(db_, *tokens_, q, run, options);
                      });
                  },
                  syncNow_);
}

QDateTime AppointmentHandler::now() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock_().time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

db::DateTime AppointmentHandler::nowInstant() const {
    return apptInstant(now());
}

std::optional<db::Appointment> AppointmentHandler::findAppointment(std::int64_t id) {
    return db_.appointments().selectOne(db::Where("id = ?", {id}));
}

std::vector<HydratedAppointment> AppointmentHandler::hydrateMany(const std::vector<db::Appointment>& rows) {
    return hydrateAppointments(db_, rows, services_);
}

// Reads the appointment back from the database, so the reply shows what was stored. If nothing is
// found the answer is 404, whatever status was asked for. An empty conflict list is left out, but
// a startMovedMin of 0 is sent, because the test is whether it has a value.
HttpResponse AppointmentHandler::appointmentReply(std::int64_t appointmentId, const std::vector<std::int64_t>& resourceConflicts,
                                                  std::optional<std::int64_t> startMovedMin, int status) {
    ordered_json body = appointmentJsonById(db_, appointmentId, services_);
    if (body.is_null())
        return HttpResponse::json(404, ordered_json{{"error", "not_found"}});
    if (!resourceConflicts.empty())
        body["resourceConflicts"] = resourceConflicts;
    if (startMovedMin)
        body["startMovedMin"] = *startMovedMin;
    return HttpResponse::json(status, body);
}

// Deleted customers and rows marked as guests both fail, so a placeholder made for a party can't
// be picked as a real customer.
bool AppointmentHandler::isLiveCustomer(std::int64_t customerId) {
    return !db_.select("SELECT 1 FROM customers WHERE id = ? AND deleted_at IS NULL AND is_guest = 0", {customerId})
                .empty();
}

bool AppointmentHandler::allowDuringProcessing() {
    return db::readStoreSettings(db_).allowBookingDuringProcessing;
}

bool AppointmentHandler::reschedulePending(std::int64_t appointmentId) {
    return services_.reschedulePending && services_.reschedulePending(db_, appointmentId);
}

// With moves false the pending request isn't even looked up, so a change that leaves the time
// alone goes through.
void AppointmentHandler::refuseWhileReschedulePending(std::int64_t appointmentId, bool moves) {
    if (moves && reschedulePending(appointmentId))
        throw AppointmentRefusal(409, "reschedule_request_pending");
}

void AppointmentHandler::closePendingReschedules(const std::vector<std::int64_t>& ids, const std::string& status) {
    if (services_.closePendingRescheduleOnStatus && !ids.empty())
        services_.closePendingRescheduleOnStatus(db_, ids, status, now());
}

// Judges a changed appointment before it is written: first the shape of the new timeline, if
// asked, then the staff it affects. It reports by throwing, 400 for the shape and 409 with the
// conflicts of the first staff member who has any.
void AppointmentHandler::reshapeCheck(bool allow, std::int64_t appointmentId, const booking::ServiceTimeline& current,
                                      const booking::ServiceTimeline& next, const db::DateTime& start,
                                      const std::vector<std::int64_t>& alsoCheck, bool checkShape) {
    if (checkShape && next.needsStaffOverlapCheck())
        if (const auto problem = booking::checkExplicitTimeline(next))
            throw AppointmentRefusal(400, booking::timingProblemCode(*problem));
    std::vector<std::int64_t> staff;
    const auto add = [&](std::int64_t id) {
        if (std::find(staff.begin(), staff.end(), id) == staff.end())
            staff.push_back(id);
    };
    for (const std::int64_t id : alsoCheck)
        add(id);
    // Staff whose windows stay the same aren't checked, so an overlap they already have doesn't
    // block an unrelated change. This comparison gets no start time; a caller that moves the start
    // must name the staff in alsoCheck.
    for (const std::int64_t id : StaffOccupancy::staffWithChangedWindows(current, next, allow))
        add(id);
    for (const std::int64_t id : staff) {
        ordered_json conflicts = occupancy_.conflictsFor(allow, id, start, next, appointmentId);
        if (!conflicts.empty())
            throw AppointmentRefusal(409, "staff_conflict", std::move(conflicts));
    }
}

// ---- reads --------------------------------------------------------------------------------------

HttpResponse AppointmentHandler::list(HttpRequest& q) {
    // A condition that is always true lets each filter append its own " AND". Values go only into
    // binds, in the order of their question marks, so a new filter must add both together.
    std::string condition = "1 = 1";
    std::vector<db::SqlValue> binds;
    if (const auto from = apptQueryInstant(q, "from")) {
        condition += " AND scheduled_at >= ?";
        binds.emplace_back(from->storedSeconds());
    }
    // Both ends are inclusive: an appointment exactly at "to" is returned.
    if (const auto to = apptQueryInstant(q, "to")) {
        condition += " AND scheduled_at <= ?";
        binds.emplace_back(to->storedSeconds());
    }
    // A row without a check-in time has NULL here, which no comparison matches, so either check-in
    // bound also drops the appointments not checked in.
    if (const auto from = apptQueryInstant(q, "checkedInFrom")) {
        condition += " AND checked_in_at >= ?";
        binds.emplace_back(from->storedSeconds());
    }
    if (const auto to = apptQueryInstant(q, "checkedInTo")) {
        condition += " AND checked_in_at <= ?";
        binds.emplace_back(to->storedSeconds());
    }
    // Takes a comma list: "a, b" becomes two trimmed items and two placeholders. An empty "status"
    // is treated as no filter.
    if (const auto status = queryValue(q, "status"); status && !status->empty()) {
        std::vector<std::string> items;
        for (const QString& item : QString::fromStdString(*status).split(QLatin1Char(',')))
            items.push_back(item.trimmed().toStdString());
        condition += " AND status IN " + apptPlaceholders(items.size());
        binds.insert(binds.end(), items.begin(), items.end());
    }
    // The raw value is tested first, to tell an absent parameter from one that isn't a number,
    // which is refused.
    if (queryValue(q, "customerId")) {
        const auto customerId = queryInt(q, "customerId");
        if (!customerId)
            throw HttpError(400, "invalid_query", {{"field", "customerId"}});
        // Matches the customer as booker or as a guest not removed, hence the id bound twice.
        // EXISTS keeps an appointment to one row however many guest rows match.
        condition += " AND (customer_id = ? OR EXISTS (SELECT 1 FROM appointment_guests g WHERE g.appointment_id = "
                     "appointments.id AND g.customer_id = ? AND g.removed_at IS NULL))";
        binds.emplace_back(*customerId);
        binds.emplace_back(*customerId);
    }
    // The id settles the order of appointments with the same start.
    const auto rows = db_.appointments().select(db::Where(condition, binds), "ORDER BY scheduled_at, id");
    ordered_json out = ordered_json::array();
    for (const auto& h : hydrateMany(rows))
        out.push_back(appointmentToJson(h));
    return HttpResponse::json(200, out);
}

HttpResponse AppointmentHandler::get(HttpRequest& q) {
    return appointmentReply(pathId(q));
}

} // namespace glimmerpad::network

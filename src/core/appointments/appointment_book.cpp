/*
 * Gives the appointment routes their common wrapping and the lookups and checks they share. A
 * change request is first matched by its kind, then passes the sync and idempotency layers, and
 * only then reaches the route's own function with the stored row. Refusals travel as exceptions
 * from any depth and become JSON answers just around that function. The helpers lower down read
 * the database and the optional service callbacks; those that refuse do so by throwing, so they
 * belong inside a wrapped route.
 */
#include "core/appointments/appointment_book.h"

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
    auto parsed = parseBodyJson(body);
    if (!parsed || !parsed->is_object())
        return false;
    try {
        // Working out the kind can throw, for example on a status that is not text. Such a body
        // counts as no reopen here, and the route meets the same refusal when it reads the body
        // itself.
        return appointmentPatchKindOf(JsonBody(std::move(*parsed))) == AppointmentPatchKind::reopen;
    } catch (const HttpError&) {
        return false;
    }
}

// Turns the three expected kinds of refusal into answers; any other exception passes through to
// the guarded() around it.
template <class F>
HttpResponse answeringRefusals(F&& body) {
    try {
        return body();
    } catch (const AppointmentRefusal& refusal) {
        return refusalResponse(refusal);
    } catch (const HttpError& refused) {
        // A body reader's refusal (with the member's path) carries the user text of an appointment code.
        return HttpResponse::json(refused.status(), appointmentErrorBody(refused.code(), refused.extra()));
    } catch (const MoneyRangeError&) {
        return HttpResponse::json(400, ordered_json{{"error", "invalid_amount"}});
    }
}

} // namespace

// The database is dereferenced here and so must be set. The clock falls back to the system clock,
// and the action tokens may be missing, which idempotent() tests for.
AppointmentBook::AppointmentBook(const RouteDeps& deps, AppointmentServices services)
    : db_(*deps.database), tokens_(deps.actionTokens), clock_(deps.clock ? deps.clock : systemClock()),
      syncNow_(deps.syncNow), services_(std::move(services)), occupancy_(*deps.database) {
    if (!services_.openSession)
        services_.openSession = [](db::AppDatabase& db, const QDateTime& now) -> std::optional<std::int64_t> {
            // A check-in books its ticket into the session open now, or into none: it never opens one.
            try {
                return currentOpenSession(db, now);
            } catch (const HttpError& refusal) {
                // Only this code means "no session"; any other refusal goes on to the caller, so a
                // real failure is not taken for a closed till.
                if (refusal.code() != "no_open_session")
                    throw;
                return std::nullopt;
            }
        };
}

// For routes that need neither the sync step nor the idempotency layer; refusals are answered in
// the same way as in idempotent().
Handler AppointmentBook::plain(RouteFn route) {
    return [route](HttpRequest& q) { return guarded(q, [&] { return answeringRefusals([&] { return route(q); }); }); };
}

Handler AppointmentBook::idempotent(RouteFn route, bool reopenAsksPermission) {
    return synced([this, route, reopenAsksPermission](HttpRequest& q) {
                      return guarded(q, [&] {
                          // Refusals are answered inside run, so runIdempotentCommand receives a
                          // finished response for them and not an exception.
                          const CommandHandler run = [route](HttpRequest& request) {
                              return answeringRefusals([&] { return route(request); });
                          };
                          if (!tokens_)
                              return run(q);
                          IdempotentCommandOptions options;
                          // The permission is chosen for each request from its body, because one
                          // route can take a reopen as well as changes that do not need it.
                          if (reopenAsksPermission && isReopenBody(q.body))
                              options.permission = Permission::voidTicket;
                          return runIdempotentCommand(db_, *tokens_, q, run, options);
                      });
                  },
                  syncNow_);
}

// Builds a handler that takes only some kinds of patch body, so that several classes can divide
// one path among them. The outer function only picks by kind; the change itself runs inside the
// idempotent wrapper.
Handler AppointmentBook::changeRoute(std::set<AppointmentPatchKind> kinds, bool takesUnreadable,
                                     bool reopenAsksPermission, ChangeFn change) {
    const Handler write = idempotent(
        [this, change](HttpRequest& q) {
            const std::int64_t id = pathId(q);
            const JsonBody body = JsonBody::parseObject(q.body);
            // The row is looked up before the kind is worked out, so an unknown id gives 404 even
            // if the body's status is not text.
            const auto appt = findAppointment(id);
            if (!appt)
                return HttpResponse::json(404, ordered_json{{"error", "not_found"}});
            return change(q, appointmentPatchKindOf(body), *appt);
        },
        reopenAsksPermission);
    return [kinds = std::move(kinds), takesUnreadable, write](HttpRequest& q) {
        // Which class answers is decided before any idempotency record: the others never see the body.
        std::optional<AppointmentPatchKind> kind;
        // kind stays empty for text that is not JSON, for JSON that is not an object and for a
        // body whose reader throws; all three count as unreadable below.
        if (auto parsed = parseBodyJson(q.body); parsed && parsed->is_object()) {
            try {
                kind = appointmentPatchKindOf(JsonBody(std::move(*parsed)));
            } catch (const HttpError&) {
                // A body its own reader refuses: answered as unreadable.
            }
        }
        // With kinds {guest, line}, a "timing" body gets notFound() and a "guest" body goes on to
        // write. An unreadable body goes on only where takesUnreadable is set, and is then refused
        // when write parses it again.
        if (kind ? !kinds.count(*kind) : !takesUnreadable)
            return HttpResponse::notFound();
        return write(q);
    };
}

QDateTime AppointmentBook::now() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock_().time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

db::DateTime AppointmentBook::nowInstant() const {
    return apptInstant(now());
}

std::optional<db::Appointment> AppointmentBook::findAppointment(std::int64_t id) {
    return db_.appointments().selectOne(db::Where("id = ?", {id}));
}

std::vector<HydratedAppointment> AppointmentBook::hydrateMany(const std::vector<db::Appointment>& rows) {
    return hydrateAppointments(db_, rows, services_);
}

// Builds the reply from the appointment's id and not from a row the caller holds, so it has to be
// called after the change is written. An id that yields no appointment gives 404 whatever status
// was passed.
HttpResponse AppointmentBook::appointmentReply(std::int64_t appointmentId, const std::vector<std::int64_t>& resourceConflicts,
                                                  std::optional<std::int64_t> startMovedMin, int status) {
    ordered_json body = appointmentJsonById(db_, appointmentId, services_);
    if (body.is_null())
        return HttpResponse::json(404, ordered_json{{"error", "not_found"}});
    if (!resourceConflicts.empty())
        body["resourceConflicts"] = resourceConflicts;
    // Tests whether a value is there, not its size, so a move of 0 minutes is still reported.
    if (startMovedMin)
        body["startMovedMin"] = *startMovedMin;
    return HttpResponse::json(status, body);
}

bool AppointmentBook::isLiveCustomer(std::int64_t customerId) {
    return !db_.select("SELECT 1 FROM customers WHERE id = ? AND deleted_at IS NULL AND is_guest = 0", {customerId})
                .empty();
}

bool AppointmentBook::allowDuringProcessing() {
    return db::readStoreSettings(db_).allowBookingDuringProcessing;
}

bool AppointmentBook::reschedulePending(std::int64_t appointmentId) {
    // Without the callback no appointment counts as having a pending reschedule.
    return services_.reschedulePending && services_.reschedulePending(db_, appointmentId);
}

void AppointmentBook::refuseWhileReschedulePending(std::int64_t appointmentId, bool moves) {
    // A change that does not move the appointment is allowed while a request is pending, and skips
    // the lookup.
    if (moves && reschedulePending(appointmentId))
        throw AppointmentRefusal(409, "reschedule_request_pending");
}

void AppointmentBook::closePendingReschedules(const std::vector<std::int64_t>& ids, const std::string& status) {
    if (services_.closePendingRescheduleOnStatus && !ids.empty())
        services_.closePendingRescheduleOnStatus(db_, ids, status, now());
}

// Checks a new timeline before it is stored: first its own shape (400), then the staff's other
// bookings (409). The first staff member with a conflict ends the check, so the refusal carries
// only that person's conflicts.
void AppointmentBook::reshapeCheck(bool allow, std::int64_t appointmentId, const booking::ServiceTimeline& current,
                                      const booking::ServiceTimeline& next, const db::DateTime& start,
                                      const std::vector<std::int64_t>& alsoCheck, bool checkShape) {
    if (checkShape && next.needsStaffOverlapCheck())
        if (const auto problem = booking::checkExplicitTimeline(next))
            throw AppointmentRefusal(400, booking::timingProblemCode(*problem));
    // Collects each id once, in order of arrival: alsoCheck {4, 7} and changed windows {7, 9} give
    // 4, 7, 9.
    std::vector<std::int64_t> staff;
    const auto add = [&](std::int64_t id) {
        if (std::find(staff.begin(), staff.end(), id) == staff.end())
            staff.push_back(id);
    };
    for (const std::int64_t id : alsoCheck)
        add(id);
    // This comparison is not given the start, so it cannot notice an appointment that only moves
    // as a whole; the caller has to name the staff for that case in alsoCheck.
    for (const std::int64_t id : StaffOccupancy::staffWithChangedWindows(current, next, allow))
        add(id);
    for (const std::int64_t id : staff) {
        ordered_json conflicts = occupancy_.conflictsFor(allow, id, start, next, appointmentId);
        if (!conflicts.empty())
            throw AppointmentRefusal(409, "staff_conflict", std::move(conflicts));
    }
}

} // namespace glimmerpad::network

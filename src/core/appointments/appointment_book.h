#pragma once

// The appointment book on the primary: what its routes and the cloud's merchant requests share (the
// read model, the rules of a reschedule, a line edit, a party's shape and a status move, and the route
// wrappers). The routes themselves are split by resource, each a class over this book:
// AppointmentBookingRoutes (the book, bookings and their lines), AppointmentMoveRoutes (moves and
// previews), AppointmentCheckInRoutes (check-in), AppointmentStatusRoutes (status moves, reopen and
// series) and AppointmentMerchantOperations (the merchant requests, which answer a refusal code instead
// of HTTP); mountAppointmentRoutes (appointment_routes.h) mounts them.
//
// Every refusal travels as an AppointmentRefusal and is answered in one place. Every write runs in
// one transaction (with an Idempotency-Key, inside the idempotency guard's); a refusal raised in it
// rolls it back, so a refused request has written nothing.

#include "core/appointments/appointment_body.h"
#include "core/appointments/appointment_read_model.h"
#include "core/appointments/appointment_refusal.h"
#include "core/appointments/appointment_services.h"
#include "core/appointments/staff_occupancy.h"
#include "core/booking/explicit_timing.h"
#include "core/booking/service_timeline.h"
#include "core/database/tables/appointment_guests_table.h"
#include "core/database/tables/appointment_services_table.h"
#include "core/network/http/clock.h"
#include "core/network/http/router.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
struct Appointment;
struct AppointmentService;
struct AppointmentGuest;
} // namespace glimmerpad::db

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// What a merchant request's store check is given: the appointment's timeline before and after the
// change, each placed at its start, and the lines whose staff changed (restricted to `onlyLineIds`
// when given).
struct MerchantCheckArgs {
    QDateTime oldStart;
    QDateTime newStart;
    const booking::ServiceTimeline* current = nullptr;
    const booking::ServiceTimeline* next = nullptr;
    std::set<std::int64_t> staffChangedLineIds;
    std::optional<std::set<std::int64_t>> onlyLineIds;
};
// Answers a refusal code ("past_start", "outside_store_hours", "service_time_unavailable",
// "service_not_provided", "staff_on_leave") or none.
using MerchantCheck = std::function<std::optional<std::string>(const MerchantCheckArgs&)>;

// The store checks a merchant accepted to override.
enum class MerchantAck { outsideStoreHours, fullyBooked, resourceConflict };

struct MerchantLine {
    std::int64_t serviceId = 0;
    std::optional<std::int64_t> staffId; // none: the staff search picks one
};

struct MerchantCreateRequest {
    std::set<MerchantAck> acks;
    std::function<bool(std::int64_t staffId, std::int64_t serviceId)> canProvide;
    MerchantCheck check;
    std::function<std::optional<std::int64_t>()> resolveCustomer;
    std::string deviceId;
    // The staff member has any weekly shift at all, or a time off covering the instant.
    std::function<bool(std::int64_t staffId, const QDateTime& at)> hasScheduleAt;
    std::vector<MerchantLine> lines;
    std::optional<std::string> notes;
    // The staff member has schedules but is not on shift then, and no time off explains it.
    std::function<bool(std::int64_t staffId, const QDateTime& at)> offShiftAt;
    QDateTime start;
};

struct MerchantCreateResult {
    std::optional<std::int64_t> appointmentId;
    std::optional<std::string> refusal;
};

struct MerchantStaffChoice {
    std::vector<std::int64_t> ids; // one per line
    booking::ServiceTimeline timeline;
};

// What the reschedule check decides; `refusal` set means refused, and then nothing else counts.
struct RescheduleCheck {
    bool moves = false;
    db::DateTime newEnd;
    std::optional<HttpResponse> refusal;
    std::vector<std::int64_t> requiredResourceIds;
};

struct RescheduleOptions {
    bool ignoreConflicts = false;
    bool isResize = false;
    MerchantCheck merchantCheck;
    std::optional<std::int64_t> resizeMinutes;
    std::map<std::int64_t, std::int64_t> staffOverrides; // line id -> staff id
};

// Whether a completed or cancelled visit may be reopened, and into which status.
struct ReopenPlan {
    bool allowed = false;
    std::string target;                     // "checked_in" or "scheduled"
    std::optional<std::int64_t> ticketId;   // the live ticket that stays with the visit
    std::vector<std::int64_t> ignoredTicketIds;
    std::string error;                      // the refusal code when not allowed (status 409)
};
ReopenPlan planAppointmentReopen(db::AppDatabase& db, const db::Appointment& appointment);

// The shared half of the appointment routes. Each route class derives from it: its state is the store,
// the tokens, the clock and the services, the same for every class.
class AppointmentBook {
public:
    // `deps.actionTokens` may be null for instances that serve no routes (merchant operations).
    explicit AppointmentBook(const RouteDeps& deps, AppointmentServices services = {});

    // ---- the read model ----
    std::vector<HydratedAppointment> hydrateMany(const std::vector<db::Appointment>& rows);
    nlohmann::ordered_json toJson(const HydratedAppointment& appointment) const { return appointmentToJson(appointment); }
    // A customers row that exists, is not deleted and is no placeholder.
    bool isLiveCustomer(std::int64_t customerId);

    // ---- shared rules ----
    bool allowDuringProcessing();
    // Reads only. A refusal is a finished reply.
    RescheduleCheck checkReschedule(const db::Appointment& appointment, const db::DateTime& proposedStart,
                                    const RescheduleOptions& options = {});
    // Inside the caller's transaction; may refuse "reschedule_request_pending".
    void writeReschedule(std::int64_t appointmentId, const std::string& deviceId, const db::DateTime& newEnd, bool moves,
                         const std::vector<std::int64_t>& resourceIds, const db::DateTime& newStart, bool isResize = false,
                         std::optional<std::int64_t> resizeMinutes = std::nullopt);

protected:
    using RouteFn = std::function<HttpResponse(HttpRequest&)>;
    Handler plain(RouteFn route);
    Handler idempotent(RouteFn route, bool reopenAsksPermission);
    // PATCH /api/appointments/<id> for the kinds of change a route class answers; a body of another kind
    // lets the router try the next class. `takesUnreadable`: this class also answers a body that is no
    // JSON object (with its refusal). `change` is given the appointment the path names.
    using ChangeFn = std::function<HttpResponse(HttpRequest&, AppointmentPatchKind, const db::Appointment&)>;
    Handler changeRoute(std::set<AppointmentPatchKind> kinds, bool takesUnreadable, bool reopenAsksPermission,
                        ChangeFn change);

    // Shape changes (lines and guests): reads the appointment again inside the transaction, tests its
    // status, runs the change (which answers the resource ids a new window overfills) and answers the
    // appointment.
    using ShapeChange = std::function<std::vector<std::int64_t>(const db::Appointment& appt,
                                                                const std::vector<db::AppointmentGuest>& guests)>;
    HttpResponse shapeChangeFrame(std::int64_t appointmentId, const std::set<std::string>& allowedStatuses,
                                  const ShapeChange& change);
    // Recomputes the end from the new timeline after the write step, refusing staff conflicts first.
    std::vector<std::int64_t> partyRewrite(const db::Appointment& appt, const booking::ServiceTimeline& next,
                                           const std::string& deviceId, bool checkShape,
                                           const std::function<void()>& writeStep);
    // The guest and line changes read their member of the body ("guest", "line") as `request`.
    std::vector<std::int64_t> addGuest(const db::Appointment& appt, const std::vector<db::AppointmentGuest>& guests,
                                       const JsonBody& request, const std::string& deviceId);
    std::vector<std::int64_t> removeGuest(const db::Appointment& appt, const std::vector<db::AppointmentGuest>& guests,
                                          const JsonBody& request, const std::string& deviceId);
    void setGuest(const db::Appointment& appt, const std::vector<db::AppointmentGuest>& guests, const JsonBody& request);
    void linkGuest(const db::Appointment& appt, const std::vector<db::AppointmentGuest>& guests, const JsonBody& request);
    void moveCheckedInGuest(const db::Appointment& appt, std::int64_t oldCustomerId, std::int64_t newCustomerId);
    std::vector<std::int64_t> addLine(const db::Appointment& appt, const std::vector<db::AppointmentGuest>& guests,
                                      const JsonBody& request, const std::string& deviceId);
    std::vector<std::int64_t> removeLine(const db::Appointment& appt, const JsonBody& request, const std::string& deviceId);
    std::vector<std::int64_t> replaceLine(const db::Appointment& appt, const JsonBody& request, const std::string& deviceId);

    // The line edit: a plan (every check) and its write, which decides nothing of its own.
    struct LineEditPlan {
        std::optional<HttpResponse> reply; // a refusal or a bad request: nothing else counts
        bool noop = false;                 // nothing to change
        db::Appointment appt;
        std::vector<std::int64_t> liveLineIds;
        std::int64_t lineId = 0;
        std::optional<std::int64_t> newStaff;
        bool staffChange = false;
        bool timingChange = false;
        std::optional<std::map<std::int64_t, booking::LineTiming>> timing; // every live line's, to write
        booking::ServiceTimeline current;
        booking::ServiceTimeline next;
        db::DateTime newStart;
        db::DateTime newEnd;
        bool moveEnd = false;
        bool movesTime = false;
        std::int64_t movedMinutes = 0;
        std::vector<std::int64_t> resourceConflicts;
        std::optional<std::int64_t> startMovedMin;
    };
    // A member of `edit` the body reader refuses is the plan's reply, like any other refusal.
    LineEditPlan planLineEdit(const db::Appointment& appt, const JsonBody& edit, const MerchantCheck* merchant);
    void writeLineEdit(const LineEditPlan& plan, const std::string& deviceId);

    // Reopen and revive share these steps; they answer the required resources left unbooked.
    std::vector<std::int64_t> reviveSteps(std::int64_t appointmentId, const db::AppointmentsCompanion& values,
                                          const std::string& deviceId, const std::set<std::string>& allowedFrom,
                                          bool strictRooms);

    // Status moves, freeing slots, and what follows a status.
    void writeStatusMove(std::int64_t appointmentId, const JsonBody& body, const std::string& deviceId);
    void freeSlotsOf(const db::Appointment& before);
    void placeholdersFollowStatus(const std::vector<db::Appointment>& before, const std::string& newStatus);
    // The refund a status move writes; `body` (if any) may ask for an amount ("depositRefundCents").
    std::optional<std::int64_t> depositRefund(const db::Appointment& appt, const std::optional<std::string>& newStatus,
                                              const JsonBody* body);
    void closePendingReschedules(const std::vector<std::int64_t>& ids, const std::string& status);

    // Refusals shared by the branches.
    void refuseWhileReschedulePending(std::int64_t appointmentId, bool moves);
    bool reschedulePending(std::int64_t appointmentId);
    void reshapeCheck(bool allow, std::int64_t appointmentId, const booking::ServiceTimeline& current,
                      const booking::ServiceTimeline& next, const db::DateTime& start,
                      const std::vector<std::int64_t>& alsoCheck = {}, bool checkShape = true);

    // Free starts near a requested one on its day, for a refused reschedule preview.
    std::vector<std::string> freeStartsNear(const db::Appointment& appt, const QDateTime& requested);

    std::optional<db::Appointment> findAppointment(std::int64_t id);
    // 200 with the appointment JSON and the optional members.
    HttpResponse appointmentReply(std::int64_t appointmentId, const std::vector<std::int64_t>& resourceConflicts = {},
                                  std::optional<std::int64_t> startMovedMin = std::nullopt, int status = 200);
    QDateTime now() const;
    db::DateTime nowInstant() const;

    db::AppDatabase& db_;
    ActionTokenService* tokens_;
    Clock clock_;
    std::function<void()> syncNow_;
    AppointmentServices services_;
    StaffOccupancy occupancy_;
};

} // namespace glimmerpad::network

/*
 * Serves the online booking inbox: it lists requests with their conflicts worked out, and turns a
 * pending request into an appointment or a refusal. Reads go through requestsJson, which loads
 * names, originals and audit entries in bulk before it builds the replies. The accept and reject
 * handlers each decide inside one store transaction that reads the request again, and a request
 * that is no longer pending ends there. Sync, the bell and the reject callback run only after that
 * transaction, because they rely on what it wrote. A refusal also sets the cloud mark in the same
 * step, so it stays recorded even if the callback fails.
 */
#include "core/online_booking/booking_requests_handler.h"

#include "core/appointments/appointment_merchant_operations.h"
#include "core/appointments/appointment_refusal.h"
#include "core/appointments/appointment_text.h"
#include "core/appointments/resource_bookings.h"
#include "core/booking/resource_capacity.h"
#include "core/database/app_database.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/booking_requests_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/idempotency_guard.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/notifications/notification_service.h"
#include "core/notifications/notification_text.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"
#include "core/online_booking/booking_customers.h"
#include "core/online_booking/booking_staff_resolver.h"

#include <QDebug>
#include <QString>

#include <algorithm>
#include <utility>

namespace glimmerpad::online_booking {

using booking::BookingServiceItem;
using network::HttpRequest;
using network::HttpResponse;
using nlohmann::ordered_json;

namespace {

constexpr std::int64_t kClosedWindowSecs = 604800; // the closed list: the last 7 days
// Kept as text because it is appended to the ORDER BY clause instead of being bound.
constexpr const char* kClosedLimit = "50";

std::string inboxPlaceholders(std::size_t n) { return network::apptPlaceholders(n); }

// The values follow the container's own order, one per id, so their number matches
// inboxPlaceholders(ids.size()).
template <class Id> std::vector<db::SqlValue> inboxBinds(const Id& ids) {
    std::vector<db::SqlValue> out;
    for (const std::int64_t id : ids)
        out.emplace_back(id);
    return out;
}

// The table name goes into the SQL text as it is, so pass only a literal from the code; the ids
// are bound. An id whose row is gone or whose name is NULL gets no entry, and nameOr then answers
// null.
std::map<std::int64_t, std::string> inboxNames(db::AppDatabase& db, const char* table, const std::set<std::int64_t>& ids) {
    std::map<std::int64_t, std::string> out;
    if (ids.empty())
        return out;
    for (const auto& row : db.select(std::string("SELECT id, name FROM ") + table + " WHERE id IN " + inboxPlaceholders(ids.size()),
                                     inboxBinds(ids)))
        if (const auto* name = std::get_if<std::string>(&row[1]))
            out[network::apptInt(row[0])] = *name;
    return out;
}

ordered_json nameOr(const std::map<std::int64_t, std::string>& names, std::int64_t id) {
    const auto it = names.find(id);
    return it == names.end() ? ordered_json(nullptr) : ordered_json(it->second);
}

template <class T> ordered_json jsonOrNull(const std::optional<T>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

bool pendingReschedule(const db::BookingRequest& r) {
    return r.status == "pending" && r.rescheduleOfAppointmentId.has_value();
}

// Gives keepStoreStaff, the inbox flags and the forced accept one shared way to find the stored
// technician for a request line.
std::map<BookingLineKey, std::int64_t> staffByKey(const std::vector<BookingServiceItem>& stored) {
    std::map<BookingLineKey, std::int64_t> out;
    for (const auto& line : stored)
        out[lineKeyOf(line)] = line.staffId; // the last row read wins
    return out;
}

// Order and duplicates are kept: two lines for service 5 give 5 twice.
std::vector<std::int64_t> serviceIdsOf(const std::vector<BookingServiceItem>& lines) {
    std::vector<std::int64_t> out;
    for (const auto& line : lines)
        out.push_back(line.serviceId);
    return out;
}

// The one form of "the same instant" the accept's expectations use.
bool sameInstant(const QDateTime& shown, const db::DateTime& stored) {
    // Compares points in time, not their written form: 10:00 at +02:00 and 08:00 UTC are the same
    // instant. The comparison is exact to the millisecond.
    return shown.toMSecsSinceEpoch() == stored.msSinceEpoch();
}

// A missing key or a value that is not a string gives nothing, and the accept then skips that
// expectation instead of refusing.
std::optional<QDateTime> expectedInstant(const nlohmann::json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        return std::nullopt;
    return network::parseApptDateTime(it->get<std::string>());
}

HttpResponse emptyReply(int status) { return HttpResponse::text(status, ""); }

// How an accept's transaction ended; each refusal ends the checks.
struct AcceptOutcome {
    // The accept's switch turns each kind into its HTTP reply once the transaction has ended.
    enum class Kind {
        accepted,
        notPending,
        refused,
        customerUnavailable,
        ambiguous,
        invalidWindow,
        noServices,
        partyOverLimit,
        partyStaffOverlap,
        noStaff,
        resourceConflict,
    };
    // The defaults let a refusal be returned as a short list such as {Kind::noStaff}, with only
    // the fields its reply needs.
    AcceptOutcome(Kind k = Kind::accepted, std::string c = {}, std::vector<std::int64_t> i = {}, std::int64_t a = 0)
        : kind(k), code(std::move(c)), ids(std::move(i)), appointmentId(a) {}
    Kind kind;
    // Filled only for refused, where it becomes the code in the error body.
    std::string code;
    // Its meaning depends on the kind: customer ids for ambiguous, resource ids for
    // resourceConflict.
    std::vector<std::int64_t> ids;
    // Set only for accepted; 0 for every refusal.
    std::int64_t appointmentId;
};

} // namespace

// Reads the lines as the store has them now. staffRequested is not among the columns, so rely on
// that field only for lines decoded from a request.
std::vector<BookingServiceItem> storedBookingLines(db::AppDatabase& db, std::int64_t appointmentId) {
    std::vector<BookingServiceItem> out;
    for (const auto& row : db.select("SELECT service_id, staff_id, sort_order, guest_index FROM appointment_services "
                                     "WHERE appointment_id = ?",
                                     {appointmentId})) {
        BookingServiceItem line;
        line.serviceId = network::apptInt(row[0]);
        line.staffId = network::apptInt(row[1]);
        line.sortOrder = network::apptInt(row[2]);
        line.guestIndex = network::apptInt(row[3]);
        out.push_back(line);
    }
    return out;
}

// Keeps the store's own staffing when a customer moves a booking. If the request says technician 4
// and the store has since given that line to 7, the result is 7, unless the line has
// staffRequested set, in which case it stays 4. A line without a stored match is unchanged, and
// the order of the lines stays the same.
std::vector<BookingServiceItem> keepStoreStaff(const std::vector<BookingServiceItem>& lines,
                                               const std::vector<BookingServiceItem>& stored) {
    const auto byKey = staffByKey(stored);
    std::vector<BookingServiceItem> out;
    for (const auto& line : lines) {
        BookingServiceItem kept = line;
        const auto it = byKey.find(lineKeyOf(line));
        if (it != byKey.end() && line.staffRequested != true)
            kept.staffId = it->second;
        out.push_back(kept);
    }
    return out;
}

// deps.database and deps.actionTokens are dereferenced here, so both must be set. The logger,
// syncNow and the reject callback are tested before use and may be empty. The applier gets its own
// copy of the clock, so its times come from the same source as now().
BookingRequestsHandler::BookingRequestsHandler(const network::RouteDeps& deps, RejectKick onRejectBooking)
    : db_(*deps.database), tokens_(*deps.actionTokens), deps_(deps), clock_(deps.clock), deviceId_(deps.deviceId),
      logger_(deps.obsLogger), syncNow_(deps.syncNow), onRejectBooking_(std::move(onRejectBooking)),
      applier_(deps.deviceId, nullptr, [clock = deps.clock] { return network::instantOf(clock); }) {}

db::DateTime BookingRequestsHandler::now() const { return network::instantOf(clock_); }

// The routes hold a plain pointer to this handler, so it must live as long as the router can call
// them. Each operation runs inside network::guarded.
void BookingRequestsHandler::mount(network::Router& r) {
    auto route = [this](HttpResponse (BookingRequestsHandler::*op)(HttpRequest&)) {
        return network::Handler([this, op](HttpRequest& q) { return network::guarded(q, [&] { return (this->*op)(q); }); });
    };
    r.get("/api/booking-requests", route(&BookingRequestsHandler::list));
    r.get("/api/booking-requests/<id>", route(&BookingRequestsHandler::getById));
    r.post("/api/booking-requests/<id>/accept", route(&BookingRequestsHandler::accept));
    r.post("/api/booking-requests/<id>/reject", route(&BookingRequestsHandler::reject));
}

// ---- reads ----

std::set<std::int64_t> BookingRequestsHandler::storeGuestIndexes(const std::string& cloudBookingId) {
    // Guests marked as removed do not count. The result goes into the party limit checks of both
    // the inbox and the accept.
    std::set<std::int64_t> out;
    for (const auto& row : db_.select("SELECT g.guest_index FROM appointment_guests g JOIN appointments a ON a.id = "
                                      "g.appointment_id WHERE a.cloud_booking_id = ? AND g.removed_at IS NULL",
                                      {cloudBookingId}))
        out.insert(network::apptInt(row[0]));
    return out;
}

// Works out the conflict against today's appointments instead of trusting the flag stored with the
// request, which may have aged. The first problem found ends the search. Only a request without
// readable lines falls back to the stored flag, as there is nothing to check.
bool BookingRequestsHandler::liveHasConflict(const db::BookingRequest& request,
                                             const std::vector<BookingServiceItem>& lines) {
    if (lines.empty())
        return request.hasConflict;
    const db::DateTime start = request.requestedStart;
    const db::DateTime end = request.requestedEnd;
    // A window that ends at or before its start counts as a conflict; the accept refuses the same
    // window as invalid_window.
    if (!(start < end))
        return true;
    if (isOverLimit(start, end, lines, storeGuestIndexes(request.cloudBookingId)))
        return true;
    if (bookingPartyStaffOverlap(db_, start, end, lines))
        return true;
    // One window per line, in the order of the lines: each technician is checked for their own
    // part of the visit, not for the whole of it.
    const auto windows = bookingLineWindows(db_, start, end, lines);
    // The appointment being moved must not count against itself: moving 14:00-15:00 to 14:30-15:30
    // would otherwise collide with its own old time.
    const auto exclude = request.rescheduleOfAppointmentId;
    for (std::size_t i = 0; i < lines.size() && i < windows.size(); ++i)
        if (hasStaffConflict(db_, windows[i].start, windows[i].end, lines[i].staffId, exclude))
            return true;
    // Resources are checked over the whole requested window, unlike staff. Services that need none
    // end the check here without a conflict.
    const auto required = network::resourcesRequiredByServices(db_, serviceIdsOf(lines));
    if (required.empty())
        return false;
    const auto holds = network::liveResourceBookingsOverlapping(db_, start, end, exclude);
    return booking::checkResourceConflict(holds, start.msSinceEpoch(), end.msSinceEpoch(), required,
                                          network::resourceCapacities(db_, required))
        .hasConflict;
}

// Works in three steps: collect the ids of all rows, load each kind with one query, then build the
// replies from the maps, which keeps most lookups from being repeated for every row. The output
// has exactly one entry per row in the same order, which getById relies on. The pending flag asks
// for live conflicts.
ordered_json BookingRequestsHandler::requestsJson(const std::vector<db::BookingRequest>& rows, bool pending) {
    ordered_json out = ordered_json::array();
    if (rows.empty())
        return out;
    std::vector<std::vector<BookingServiceItem>> lines;
    std::set<std::int64_t> staffIds;
    std::set<std::int64_t> serviceIds;
    std::set<std::int64_t> originalIds;
    for (const auto& row : rows) {
        // Pushed for every row, even when it decodes to nothing, because the build loop below
        // reads lines[i] for rows[i].
        lines.push_back(booking::decodeBookingServices(row.servicesJson));
        for (const auto& line : lines.back()) {
            staffIds.insert(line.staffId);
            serviceIds.insert(line.serviceId);
        }
        if (row.rescheduleOfAppointmentId)
            originalIds.insert(*row.rescheduleOfAppointmentId);
    }
    const auto staffNames = inboxNames(db_, "staff", staffIds);
    const auto serviceNames = inboxNames(db_, "services", serviceIds);

    std::map<std::int64_t, db::Appointment> originals;
    if (!originalIds.empty())
        for (auto& appointment : db_.appointments().select(
                 db::Where("id IN " + inboxPlaceholders(originalIds.size()), inboxBinds(originalIds))))
            originals.emplace(appointment.id, appointment);

    // Legacy reschedules: pending requests without a link whose booking already has an appointment.
    std::set<std::string> candidates;
    // Requests with an empty booking id are left out, since an empty id cannot tie a request to
    // one appointment.
    for (const auto& row : rows)
        if (row.status == "pending" && !row.rescheduleOfAppointmentId && !row.cloudBookingId.empty())
            candidates.insert(row.cloudBookingId);
    std::set<std::string> booked;
    if (!candidates.empty()) {
        std::vector<db::SqlValue> binds(candidates.begin(), candidates.end());
        for (const auto& row : db_.select("SELECT DISTINCT cloud_booking_id FROM appointments WHERE cloud_booking_id IN " +
                                              inboxPlaceholders(candidates.size()),
                                          binds))
            if (const auto* id = std::get_if<std::string>(&row[0]))
                booked.insert(*id);
    }

    // Automatic declines: the last decision written for a rejected request was the intake's.
    std::set<std::int64_t> rejected;
    for (const auto& row : rows)
        if (row.status == "rejected")
            rejected.insert(row.id);
    std::set<std::int64_t> autoDeclined;
    if (!rejected.empty()) {
        // Request id to the audit id and action of its newest decision. A new entry starts at
        // audit id 0, so the first real row replaces it.
        std::map<std::int64_t, std::pair<std::int64_t, std::string>> last;
        for (const auto& row : db_.select("SELECT id, entity_id, action FROM audit_log WHERE entity_type = 'bookingRequest' "
                                          "AND action IN ('booking_rejected', 'booking_auto_declined') AND entity_id IN " +
                                              inboxPlaceholders(rejected.size()),
                                          inboxBinds(rejected))) {
            // The query sets no order, so the highest audit id decides. With 5
            // booking_auto_declined and 9 booking_rejected for one request, entry 9 stays and the
            // request does not count as declined automatically.
            const std::int64_t auditId = network::apptInt(row[0]);
            auto& kept = last[network::apptInt(row[1])];
            if (auditId > kept.first)
                kept = {auditId, std::get<std::string>(row[2])};
        }
        for (const auto& [requestId, entry] : last)
            if (entry.second == "booking_auto_declined")
                autoDeclined.insert(requestId);
    }

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const db::BookingRequest& row = rows[i];
        const auto& requestLines = lines[i];
        // Only a pending request is checked live; a closed one shows the flag stored with it,
        // since its slot is no longer being decided.
        const bool conflict = pending && row.status == "pending" ? liveHasConflict(row, requestLines) : row.hasConflict;
        const db::Appointment* original = nullptr;
        if (row.rescheduleOfAppointmentId)
            if (const auto it = originals.find(*row.rescheduleOfAppointmentId); it != originals.end())
                original = &it->second;

        // These three flags stay false for anything but a pending request linked to an
        // appointment.
        bool partyEdited = false;
        bool staffChanges = false;
        bool storeChoicesKept = false;
        if (pendingReschedule(row)) {
            const std::int64_t originalId = *row.rescheduleOfAppointmentId;
            if (!requestLines.empty())
                partyEdited = partyEditedSince(db_, originalId, requestLines);
            // Read as the appointment stands now, so the flags show what accepting would change or
            // keep at this moment.
            const auto stored = storedBookingLines(db_, originalId);
            const auto storedStaff = staffByKey(stored);
            // After keepStoreStaff only a line with staffRequested set can still differ from the
            // store. Stored 7 and requested 4 therefore sets staffChanges; the same pair without
            // the request does not. Lines without a stored match are not counted.
            for (const auto& line : keepStoreStaff(requestLines, stored)) {
                const auto it = storedStaff.find(lineKeyOf(line));
                staffChanges = staffChanges || (it != storedStaff.end() && it->second != line.staffId);
            }
            // The other side of the check above: the customer did not ask for a technician and the
            // store's choice differs from the request, so the accept will keep the store's.
            for (const auto& line : requestLines) {
                const auto it = storedStaff.find(lineKeyOf(line));
                storeChoicesKept =
                    storeChoicesKept || (line.staffRequested != true && it != storedStaff.end() && it->second != line.staffId);
            }
            // The resources are compared only when the staff has not already settled the answer.
            if (!storeChoicesKept) {
                const auto heldList = network::heldResourceIds(db_, originalId);
                // Sets drop duplicates and are sorted, and std::includes needs sorted ranges.
                const std::set<std::int64_t> held(heldList.begin(), heldList.end());
                std::set<std::int64_t> linked;
                // An appointment without lines leaves linked empty, which also avoids an IN list
                // with no values; any resource it holds then counts as the store's choice.
                if (!stored.empty()) {
                    const std::set<std::int64_t> storedServices = [&] {
                        std::set<std::int64_t> ids;
                        for (const auto& line : stored)
                            ids.insert(line.serviceId);
                        return ids;
                    }();
                    for (const auto& link : db_.select("SELECT resource_id FROM service_resources WHERE service_id IN " +
                                                           inboxPlaceholders(storedServices.size()),
                                                       inboxBinds(storedServices)))
                        linked.insert(network::apptInt(link[0]));
                }
                // Equal size plus inclusion means equal sets. Held {1,3} against linked {1,2} has
                // the same size but lacks 2, so the store must have picked a resource by hand.
                storeChoicesKept = held.size() != linked.size() ||
                                   !std::includes(held.begin(), held.end(), linked.begin(), linked.end());
            }
        }

        ordered_json services = ordered_json::array();
        // Starts with guest 0, so the party size is at least 1 even without lines. Lines for
        // guests 0, 1 and 1 give a size of 2.
        std::set<std::int64_t> guestIndexes{0};
        for (const auto& line : requestLines) {
            services.push_back({{"serviceId", line.serviceId},
                                {"staffId", line.staffId},
                                {"sortOrder", line.sortOrder},
                                {"guestIndex", line.guestIndex},
                                {"serviceName", nameOr(serviceNames, line.serviceId)},
                                {"staffName", nameOr(staffNames, line.staffId)}});
            guestIndexes.insert(line.guestIndex);
        }
        ordered_json guests = ordered_json::array();
        for (const auto& guest : booking::decodeBookingGuests(row.guestsJson))
        {
            ordered_json g;
            g["guestIndex"] = guest.guestIndex;
            g["name"] = jsonOrNull(guest.name);
            g["phone"] = jsonOrNull(guest.phone);
            g["email"] = jsonOrNull(guest.email);
            guests.push_back(std::move(g));
        }

        ordered_json j;
        j["id"] = row.id;
        j["cloudBookingId"] = row.cloudBookingId;
        j["requestedStart"] = network::apptUtcIso(row.requestedStart);
        j["requestedEnd"] = network::apptUtcIso(row.requestedEnd);
        j["timezone"] = row.timezone;
        j["services"] = services;
        j["partySize"] = guestIndexes.size();
        j["guests"] = guests;
        j["customerName"] = jsonOrNull(row.customerName);
        j["customerPhone"] = jsonOrNull(row.customerPhone);
        j["customerEmail"] = jsonOrNull(row.customerEmail);
        j["status"] = row.status;
        j["hasConflict"] = conflict;
        j["isReschedule"] = row.rescheduleOfAppointmentId.has_value();
        j["appointmentId"] = jsonOrNull(row.rescheduleOfAppointmentId);
        // Null when the request is not a reschedule or its appointment row no longer exists.
        j["originalStart"] = original ? ordered_json(network::apptUtcIso(original->scheduledAt)) : ordered_json(nullptr);
        j["originalEnd"] =
            original && original->endAt ? ordered_json(network::apptUtcIso(*original->endAt)) : ordered_json(nullptr);
        j["partyEdited"] = partyEdited;
        j["staffChanges"] = staffChanges;
        j["storeChoicesKept"] = storeChoicesKept;
        // Tells the device that this request belongs to a booking the store already has, although
        // nothing links the two yet.
        j["legacyReschedule"] = row.status == "pending" && !row.rescheduleOfAppointmentId &&
                                !row.cloudBookingId.empty() && booked.count(row.cloudBookingId) > 0;
        j["autoDeclined"] = autoDeclined.count(row.id) > 0;
        j["depositAmountCents"] = jsonOrNull(row.depositAmountCents);
        j["depositTotalCents"] = jsonOrNull(row.depositTotalCents);
        j["depositStatus"] = jsonOrNull(row.depositStatus);
        out.push_back(std::move(j));
    }
    return out;
}

HttpResponse BookingRequestsHandler::list(HttpRequest& q) {
    network::requirePermission(q, network::Permission::manageBookingRequests, tokens_);
    // Without a status the pending list is served. Any other word is used as a status value, so an
    // unknown one gives an empty list.
    const std::string filter = network::queryValue(q, "status").value_or("pending");
    // One read transaction: every row of the list, with its live conflict, comes from the same
    // snapshot, and the store file is locked once rather than once for each of the many statements.
    return db_.transaction([&] { return HttpResponse::json(200, requestsJson(listedRows(filter), filter == "pending")); });
}

// Called inside the transaction of list, so the rows and the conflicts worked out from them belong
// together.
std::vector<db::BookingRequest> BookingRequestsHandler::listedRows(const std::string& filter) {
    std::vector<db::BookingRequest> rows;
    if (filter == "closed") {
        // Stored times are compared as whole seconds: at 1,000,000 the cutoff is 395,200. Either
        // time may qualify, so a request made months ago for yesterday, or for a day still to
        // come, is listed as well.
        const std::int64_t cutoff = now().storedSeconds() - kClosedWindowSecs;
        rows = db_.bookingRequests().select(
            db::Where("status <> 'pending' AND (requested_start >= ? OR created_at >= ?)", {cutoff, cutoff}),
            std::string("ORDER BY requested_start DESC, id DESC LIMIT ") + kClosedLimit);
    } else {
        // The soonest visit comes first, and the id settles equal starts so the order stays stable
        // between calls.
        rows = db_.bookingRequests().select(db::Where("status = ?", {filter}), "ORDER BY requested_start ASC, id ASC");
    }
    return rows;
}

HttpResponse BookingRequestsHandler::getById(HttpRequest& q) {
    network::requirePermission(q, network::Permission::manageBookingRequests, tokens_);
    const auto id = network::parseDecimal(q.params.at(0));
    if (!id)
        return emptyReply(400);
    const auto row = db_.bookingRequests().selectOne(db::Where("id = ?", {*id}));
    if (!row)
        return emptyReply(404);
    // One row in gives one entry out, so at(0) always exists here.
    return HttpResponse::json(200, requestsJson({*row}, row->status == "pending").at(0));
}

// ---- accept ----

HttpResponse BookingRequestsHandler::accept(HttpRequest& q) {
    // A refusal inside the transaction is a plain return, not an exception, so it undoes nothing.
    // Keep every check ahead of the writes of the appointment, the status and the audit entry.
    const long long actor = network::requirePermission(q, network::Permission::manageBookingRequests, tokens_);
    const auto id = network::parseDecimal(q.params.at(0));
    if (!id)
        return emptyReply(400);
    nlohmann::json body = nlohmann::json::object();
    // An empty or blank body is allowed and means the defaults: no force, no chosen customer and
    // no expectations.
    if (QString::fromStdString(q.body).trimmed().size() > 0) {
        // With exceptions switched off, broken JSON comes back as a discarded value, which is
        // tested next.
        body = nlohmann::json::parse(q.body, nullptr, false);
        // A body that is no JSON object is the device's mistake, never the server's.
        if (body.is_discarded() || !body.is_object())
            return HttpResponse::error(400, "bad_request");
    }
    // Only a JSON true counts. The text "true" or the number 1 is ignored, and the type test keeps
    // get<bool> from throwing on them.
    const bool force = body.contains("force") && body["force"].is_boolean() && body["force"].get<bool>();
    std::optional<std::int64_t> chosenCustomer;
    if (const auto it = body.find("customerId"); it != body.end() && it->is_number_integer())
        chosenCustomer = it->get<std::int64_t>();
    const bool createNew =
        body.contains("createNewCustomer") && body["createNewCustomer"].is_boolean() && body["createNewCustomer"].get<bool>();
    // The times the device had on screen. They stop staff from accepting a request or an original
    // appointment that has moved since it was shown.
    const auto expectedStart = expectedInstant(body, "expectedStart");
    const auto expectedOriginalStart = expectedInstant(body, "expectedOriginalStart");

    // Only separates an unknown id (404) from a decided one (409). The transaction reads the row
    // again, because it may change in between.
    if (!db_.bookingRequests().selectOne(db::Where("id = ?", {*id})))
        return emptyReply(404);

    const AcceptOutcome outcome = db_.transaction([&]() -> AcceptOutcome {
        using Kind = AcceptOutcome::Kind;
        const auto request = db_.bookingRequests().selectOne(db::Where("id = ?", {*id}));
        // Of two accepts for the same request, the second finds it no longer pending and books
        // nothing.
        if (!request || request->status != "pending")
            return {Kind::notPending};
        std::optional<db::Appointment> original;
        // A request without a link may still belong to a booking the store knows. Once that visit
        // has been checked in or completed, it must not be booked over.
        if (!request->rescheduleOfAppointmentId) {
            if (!request->cloudBookingId.empty() &&
                db_.selectValue("SELECT id FROM appointments WHERE cloud_booking_id = ? AND status IN ('checked_in', "
                                "'completed') LIMIT 1",
                                {request->cloudBookingId}))
                return {Kind::refused, "appointment_not_scheduled"};
        } else {
            // A reschedule can only move an appointment that is still scheduled; a cancelled,
            // started or deleted one is refused.
            original = db_.appointments().selectOne(db::Where("id = ?", {*request->rescheduleOfAppointmentId}));
            if (!original || original->status != "scheduled")
                return {Kind::refused, "appointment_not_scheduled"};
        }
        if (expectedStart && !sameInstant(*expectedStart, request->requestedStart))
            return {Kind::refused, "request_changed"};
        // Ignored for a new booking, which has no original to compare with.
        if (expectedOriginalStart && original && !sameInstant(*expectedOriginalStart, original->scheduledAt))
            return {Kind::refused, "request_changed"};
        const db::DateTime start = request->requestedStart;
        const db::DateTime end = request->requestedEnd;
        if (!(start < end))
            return {Kind::invalidWindow};
        std::vector<BookingServiceItem> lines = booking::decodeBookingServices(request->servicesJson);
        if (lines.empty())
            return {Kind::noServices};
        const std::optional<std::int64_t> originalId =
            original ? std::optional<std::int64_t>(original->id) : std::nullopt;
        const std::vector<BookingServiceItem> stored = original ? storedBookingLines(db_, original->id)
                                                                : std::vector<BookingServiceItem>{};
        // Must come before the staff checks, so that they judge the technicians who will really be
        // written.
        if (original)
            lines = keepStoreStaff(lines, stored);
        // Not skipped by force: the limit on guests holds for every accept.
        if (hasGuestOutOfRange(lines, storeGuestIndexes(request->cloudBookingId)))
            return {Kind::partyOverLimit};

        // Force skips the search for free technicians and the resource check. A forced new booking
        // enters neither branch and keeps the staff named in its request.
        if (force && original) {
            // A deactivated technician's line goes back to the active one it had before the reschedule.
            std::set<std::int64_t> ids;
            // std::as_const gives both pointers the same type, which a braced list in a range for
            // needs.
            for (const std::vector<BookingServiceItem>* list : {&std::as_const(lines), &stored})
                for (const auto& line : *list)
                    ids.insert(line.staffId);
            std::set<std::int64_t> active;
            for (const auto& row : db_.select("SELECT id FROM staff WHERE is_active = 1 AND id IN " +
                                                  inboxPlaceholders(ids.size()),
                                              inboxBinds(ids)))
                active.insert(network::apptInt(row[0]));
            const auto storedStaff = staffByKey(stored);
            for (auto& line : lines) {
                // If technician 4 is inactive and the stored line has 7, who is active, the line
                // goes to 7. If neither is active, or the line is new, the accept ends with
                // no_staff.
                if (active.count(line.staffId))
                    continue;
                const auto it = storedStaff.find(lineKeyOf(line));
                if (it == storedStaff.end() || !active.count(it->second))
                    return {Kind::noStaff};
                line.staffId = it->second;
            }
        } else if (!force) {
            // The windows are built from the lines as they stand after keepStoreStaff, and the
            // moved appointment is left out so its old time does not block its own staff.
            const auto windows = bookingLineWindows(db_, start, end, lines);
            const ResolvedLines resolved = resolveBookingLinesStaff(db_, lines, windows, originalId, false);
            if (resolved.unresolved)
                return {Kind::noStaff};
            lines = resolved.lines;
        }
        // Checked after the staff is final, because the steps above can put two guests' lines on
        // the same technician. Force does not skip it.
        if (bookingPartyStaffOverlap(db_, start, end, lines))
            return {Kind::partyStaffOverlap};

        // A reschedule carries over the resources the appointment holds, including any the store
        // picked by hand; a new booking takes those its services need.
        const std::vector<std::int64_t> resources = original ? network::heldResourceIds(db_, original->id)
                                                             : network::resourcesRequiredByServices(db_, serviceIdsOf(lines));
        // Force skips only the check; the resources are still passed on with the confirmed booking
        // below.
        if (!force && !resources.empty()) {
            const auto holds = network::liveResourceBookingsOverlapping(db_, start, end, originalId);
            const auto conflict = booking::checkResourceConflict(holds, start.msSinceEpoch(), end.msSinceEpoch(), resources,
                                                                 network::resourceCapacities(db_, resources));
            if (conflict.hasConflict)
                return {Kind::resourceConflict, {}, conflict.resourceIds};
        }

        std::optional<std::int64_t> customerId;
        // Used only to look up known guests. For a new booking it may name an earlier appointment
        // of the same booking, while confirmed.appointmentId stays empty.
        std::optional<std::int64_t> bookedAppointment = originalId;
        if (original) {
            customerId = original->customerId;
        } else if (const auto existing = db_.appointments().selectOne(
                       db::Where("cloud_booking_id = ?", {request->cloudBookingId}), "ORDER BY id");
                   existing && !request->cloudBookingId.empty()) {
            // Reached only with a real booking id; the lowest appointment id wins when there are
            // several.
            customerId = existing->customerId;
            bookedAppointment = existing->id;
        }
        // The customerId and createNewCustomer fields of the body matter only here. A customer
        // already known from an appointment is never replaced by them.
        if (!customerId) {
            CustomerDetails details;
            details.name = request->customerName;
            details.phone = request->customerPhone;
            details.email = request->customerEmail;
            details.phoneVerified = request->phoneVerified;
            details.emailVerified = request->emailVerified;
            details.chosenCustomerId = chosenCustomer;
            details.createNew = createNew;
            try {
                customerId = matchOrCreateCustomer(db_, details, now());
            } catch (const AmbiguousCustomerException& e) {
                // Only the ids leave the transaction; the names for the reply are loaded in the
                // switch below.
                return {Kind::ambiguous, {}, e.candidates()};
            } catch (const ChosenCustomerUnavailableException&) {
                return {Kind::customerUnavailable};
            }
        }

        // The party's guests: those the appointment already knows, the others found or made.
        std::map<std::int64_t, std::int64_t> guestCustomers;
        // Guest 0 is left out, as that place belongs to the customer settled above. A set asks for
        // each guest once, however many lines they have.
        std::set<std::int64_t> wanted;
        for (const auto& line : lines)
            if (line.guestIndex > 0)
                wanted.insert(line.guestIndex);
        if (!wanted.empty()) {
            // This query does not filter on removed_at, so a guest who was taken off and comes
            // back gets the same customer again.
            std::map<std::int64_t, std::int64_t> known;
            if (bookedAppointment)
                for (const auto& row : db_.select("SELECT guest_index, customer_id FROM appointment_guests WHERE "
                                                  "appointment_id = ?",
                                                  {*bookedAppointment}))
                    known[network::apptInt(row[0])] = network::apptInt(row[1]);
            // With guests 1 and 2 wanted and only 1 known as customer 50, guest 1 keeps 50 and
            // just 2 goes to resolveGuestCustomers.
            std::vector<std::int64_t> missing;
            for (const std::int64_t index : wanted) {
                if (const auto it = known.find(index); it != known.end())
                    guestCustomers[index] = it->second;
                else
                    missing.push_back(index);
            }
            for (const auto& [index, customer] :
                 resolveGuestCustomers(db_, missing, booking::decodeBookingGuests(request->guestsJson), now()))
                guestCustomers[index] = customer;
        }

        ConfirmedBooking confirmed;
        confirmed.bookingId = request->cloudBookingId;
        confirmed.customerId = *customerId;
        confirmed.deposit = booking::BookingDeposit::fromColumns(request->depositAmountCents, request->depositStatus,
                                                                 request->depositTotalCents);
        confirmed.start = start;
        confirmed.end = end;
        confirmed.guestCustomers = guestCustomers;
        confirmed.resourceIds = resources;
        confirmed.resourceStart = start;
        confirmed.resourceEnd = end;
        confirmed.lines = lines;
        confirmed.typedName = request->customerName;
        // Empty for a new booking, set for a reschedule.
        confirmed.appointmentId = originalId;
        const std::int64_t appointmentId = applier_.insertConfirmedAppointment(db_, confirmed);

        db::BookingRequestsCompanion change;
        change.status = std::string("accepted");
        // Clears any waiting refusal together with the new status, so the reject queue does not
        // tell the cloud that an accepted booking was refused.
        change.cloudRejectPendingSince = db::Value<db::DateTime>::null();
        db_.bookingRequests().update(change, db::Where("id = ?", {request->id}));
        network::writeAuditLog(db_, "booking_accepted", actor, {{"status", "accepted"}}, {{"status", request->status}},
                               request->id, "bookingRequest", now().msSinceEpoch());
        return {Kind::accepted, {}, {}, appointmentId};
    });

    using Kind = AcceptOutcome::Kind;
    switch (outcome.kind) {
    case Kind::notPending: return HttpResponse::error(409, "not_pending");
    case Kind::refused: return HttpResponse::json(409, network::appointmentErrorBody(outcome.code));
    case Kind::customerUnavailable: return HttpResponse::error(409, "customer_unavailable");
    // Read after the transaction, so a candidate deleted in the meantime is simply missing from
    // the list.
    case Kind::ambiguous: {
        ordered_json candidates = ordered_json::array();
        if (!outcome.ids.empty())
            for (const auto& row : db_.select("SELECT id, name, phone, email FROM customers WHERE id IN " +
                                                  inboxPlaceholders(outcome.ids.size()) + " ORDER BY id",
                                              inboxBinds(outcome.ids)))
            {
                ordered_json c;
                c["id"] = network::apptInt(row[0]);
                c["name"] = jsonOrNull(network::apptOptionalText(row[1]));
                c["phone"] = jsonOrNull(network::apptOptionalText(row[2]));
                c["email"] = jsonOrNull(network::apptOptionalText(row[3]));
                candidates.push_back(std::move(c));
            }
        return HttpResponse::json(409, {{"error", "customer_ambiguous"}, {"candidates", candidates}});
    }
    case Kind::invalidWindow: return HttpResponse::error(409, "invalid_window");
    case Kind::noServices: return HttpResponse::error(400, "no_services");
    case Kind::partyOverLimit: return HttpResponse::json(409, network::appointmentErrorBody("party_over_limit"));
    case Kind::partyStaffOverlap: return HttpResponse::json(409, network::appointmentErrorBody("party_staff_overlap"));
    case Kind::noStaff: return HttpResponse::error(409, "no_staff");
    case Kind::resourceConflict:
        return HttpResponse::json(409, {{"error", "resource_conflict"}, {"resourceIds", outcome.ids}});
    case Kind::accepted: break;
    }
    // Runs after the transaction has ended, so the sync can already see the appointment and the
    // new status.
    if (syncNow_)
        syncNow_();
    return HttpResponse::json(200, {{"appointmentId", outcome.appointmentId}});
}

// ---- reject ----

std::optional<db::Appointment> BookingRequestsHandler::keepLegacyOriginal(const db::BookingRequest& request) {
    // Protects the appointment of an unlinked reschedule when the request is refused. It returns
    // nothing when there is no such appointment or when it was kept, and the appointment itself
    // when it could not be kept, which makes reject ring the bell. It writes to the store and is
    // called inside the transaction of reject.
    if (request.rescheduleOfAppointmentId || request.cloudBookingId.empty())
        return std::nullopt;
    // The newest appointment of the booking is the one to keep.
    const auto appointment =
        db_.appointments().selectOne(db::Where("cloud_booking_id = ?", {request.cloudBookingId}), "ORDER BY id DESC");
    if (!appointment)
        return std::nullopt;
    // From then on the request is shown as a reschedule, with this appointment as its original.
    const auto link = [&] {
        db::BookingRequestsCompanion change;
        change.rescheduleOfAppointmentId = appointment->id;
        db_.bookingRequests().update(change, db::Where("id = ?", {request.id}));
    };
    const std::string& status = appointment->status;
    // The appointment still stands, so the link is all that is needed.
    if (status == "scheduled" || status == "checked_in" || status == "completed") {
        link();
        return std::nullopt;
    }
    // Only a cancellation without a reason is undone. One with a reason, or any other status, is
    // left alone and reported back.
    if (status != "cancelled" || (appointment->cancelReason && !appointment->cancelReason->empty()))
        return appointment;
    // A visit whose time has come is not revived: at exactly its start, now() is no longer before
    // it.
    if (!(now() < appointment->scheduledAt))
        return appointment;
    network::AppointmentMerchantOperations operations(deps_);
    // Any value returned here counts as a failed revival, so the request stays unlinked.
    if (operations.reviveStrict(appointment->id, deviceId_))
        return appointment;
    link();
    return std::nullopt;
}

// Passes both the name typed with the booking and the customer's current name to bellName. The
// last argument joins the booking and request ids, so two refused requests of one booking give
// different values.
void BookingRequestsHandler::notifyNotRestored(const db::BookingRequest& request, const db::Appointment& appointment) {
    std::optional<std::string> customerName;
    if (const auto value = db_.selectValue("SELECT name FROM customers WHERE id = ?", {appointment.customerId}))
        customerName = network::apptOptionalText(*value);
    notifications::NotificationService(db_, [this] { return now(); })
        .createForAppointment(appointment.id, request.cloudBookingId,
                              "Could not restore the original appointment; contact the customer", "booking_restore_failed",
                              notifications::bellName(appointment.bookedName, customerName) + notifications::kBellSeparator +
                                  notifications::bellTime(appointment.scheduledAt),
                              request.cloudBookingId + ":restore_failed:" + std::to_string(request.id));
}

// Speeds up the delivery of a refusal but is not needed for it: the mark is already in the store.
// A thrown exception is therefore only logged and the device still gets its success.
void BookingRequestsHandler::kickReject(const std::string& cloudBookingId) {
    if (!onRejectBooking_)
        return;
    try {
        onRejectBooking_(cloudBookingId);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[BookingRequests] reject kick threw:" << e.what();
    }
}

HttpResponse BookingRequestsHandler::reject(HttpRequest& q) {
    const long long actor = network::requirePermission(q, network::Permission::manageBookingRequests, tokens_);
    const auto id = network::parseDecimal(q.params.at(0));
    if (!id)
        return emptyReply(400);
    // Carries the result out of the transaction. The request in it is the row as read before the
    // update, so its status still says pending.
    struct Decided {
        bool found = false;
        bool pending = false;
        std::optional<db::BookingRequest> request;
        std::optional<db::Appointment> notKept;
    };
    const Decided decided = db_.transaction([&] {
        Decided d;
        d.request = db_.bookingRequests().selectOne(db::Where("id = ?", {*id}));
        d.found = d.request.has_value();
        if (!d.request || d.request->status != "pending")
            return d;
        d.pending = true;
        // One time for both the cloud mark and the audit entry, so the two agree.
        const db::DateTime at = now();
        db::BookingRequestsCompanion change;
        change.status = std::string("rejected");
        // A request without a cloud booking id gets no mark, as there is no booking the cloud
        // could be told about.
        change.cloudRejectPendingSince =
            d.request->cloudBookingId.empty() ? db::Value<db::DateTime>::null() : db::Value<db::DateTime>(at);
        db_.bookingRequests().update(change, db::Where("id = ? AND status = 'pending'", {*id}));
        network::writeAuditLog(db_, "booking_rejected", actor, {{"status", "rejected"}}, {{"status", d.request->status}},
                               *id, "bookingRequest", at.msSinceEpoch());
        // Done in the same transaction as the refusal, so the request and its appointment change
        // together. The old copy of the row is enough, since the update above did not touch the
        // link.
        d.notKept = keepLegacyOriginal(*d.request);
        return d;
    });
    if (!decided.found)
        return emptyReply(404);
    if (!decided.pending)
        return HttpResponse::error(409, "not_pending");
    // The refusal is already stored, so a failure to ring the bell is logged and reported but does
    // not change the reply.
    if (decided.notKept) {
        try {
            notifyNotRestored(*decided.request, *decided.notKept);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[BookingRequests] restore-failed bell failed:" << e.what();
            if (logger_) {
                obs::ObsEventDraft draft;
                draft.type = "error";
                draft.severity = obs::ObsSeverity::error;
                draft.message = std::string("booking restore-failed bell failed: ") + e.what();
                draft.context = {{"reason", "booking_restore_failed_bell"},
                                 {"bookingId", decided.request->cloudBookingId},
                                 {"appointmentId", decided.notKept->id}};
                logger_->reportError(std::move(draft));
            }
        }
    }
    // Comes after the transaction so that whatever the callback starts finds the mark in the
    // store. An empty booking id is skipped, just as it got no mark.
    if (!decided.request->cloudBookingId.empty())
        kickReject(decided.request->cloudBookingId);
    return HttpResponse::json(200, {{"ok", true}});
}

} // namespace glimmerpad::online_booking

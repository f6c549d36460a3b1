// The intents that change a booking already in the store: a customer's reschedule (of one person or
// a party), a cancellation, an expiry of the booking's hold or of a reschedule's hold.

#include "core/online_booking/booking_intent_applier.h"

#include "core/appointments/appointment_text.h"
#include "core/appointments/resource_bookings.h"
#include "core/booking/resource_capacity.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/appointment_services_table.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/booking_requests_table.h"
#include "core/models/json_read.h"
#include "core/network/server/idempotency_guard.h"
#include "core/notifications/notification_service.h"
#include "core/notifications/notification_text.h"
#include "core/online_booking/booking_customers.h"
#include "core/online_booking/booking_staff_resolver.h"

#include <QDebug>
#include <QString>

#include <cmath>
#include <map>
#include <set>

namespace glimmerpad::online_booking {

namespace {

using booking::BookingGuestItem;
using booking::BookingServiceItem;
using models::JsonDocument;
using models::JsonView;
using Outcome = BookingIntentApplier::RescheduleOutcome;

// The rooms an appointment's new window needs are no longer free: the move is rolled back.
struct RoomTaken {};
// A line the party move would update no longer matches exactly one stored line.
struct GroupLinesChanged {};

// What the party move's transaction came to: "none" wrote nothing because the appointment had left
// the scheduled state, "queued" left a pending request for the desk, "applied" moved the
// appointment. onGroupRescheduled reads it after the commit to choose between a report, silence
// and a bell.
enum class GroupApply { none, queued, applied };

// Serialises the payload and parses it again, so that the booking item decoders, which read a
// JsonView, can be used on it. Bytes that are not valid UTF-8 are replaced instead of making dump
// throw. Callers hold the document in a local for as long as they read views of it.
JsonDocument intentDocument(const nlohmann::ordered_json& payload) {
    return JsonDocument(payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), "booking intent");
}

// A required time: a missing key and a value that is not text both throw BookingPayloadError, as
// does a time without a zone in parseUtc.
db::DateTime intentInstant(JsonView payload, const char* key, const std::string& bookingId) {
    const auto value = payload.find(key);
    if (!value || !value->isText())
        throw BookingPayloadError(std::string("booking intent has no ") + key + " for " + bookingId);
    return BookingIntentApplier::parseUtc(std::string(value->asText()), bookingId);
}

// An optional text: a missing key or a value of another type gives nullopt, so it does not fail
// the intent.
std::optional<std::string> payloadText(JsonView payload, const char* key) {
    const auto value = payload.find(key);
    if (!value || !value->isText())
        return std::nullopt;
    return std::string(value->asText());
}

// Leaves out cancelled and no-show rows and takes the lowest id when several remain. The result
// can have another status than "scheduled", which is why callers test for that before they change
// anything.
std::optional<db::Appointment> liveAppointmentOf(db::AppDatabase& db, const std::string& bookingId) {
    return db.appointments().selectOne(
        db::Where("cloud_booking_id = ? AND status NOT IN ('cancelled', 'no_show')", {bookingId}), "ORDER BY id");
}

// Reads the status from the store again. Callers load the appointment before their transaction
// opens, so this check inside it keeps them from moving or cancelling one whose status has changed
// since.
bool stillScheduled(db::AppDatabase& db, std::int64_t appointmentId) {
    return db.selectValue("SELECT id FROM appointments WHERE id = ? AND status = 'scheduled'", {appointmentId}).has_value();
}

// The booking's request whatever its status; a settled row matters too, because it carries the
// sequence number that isRedelivery compares.
std::optional<db::BookingRequest> requestOf(db::AppDatabase& db, const std::string& bookingId) {
    return db.bookingRequests().selectOne(db::Where("cloud_booking_id = ?", {bookingId}));
}

std::optional<db::BookingRequest> pendingRequestOf(db::AppDatabase& db, const std::string& bookingId) {
    return db.bookingRequests().selectOne(db::Where("cloud_booking_id = ? AND status = 'pending'", {bookingId}));
}

// Keeps the order of the lines and any repeated service.
std::vector<std::int64_t> lineServiceIds(const std::vector<BookingServiceItem>& lines) {
    std::vector<std::int64_t> out;
    for (const auto& line : lines)
        out.push_back(line.serviceId);
    return out;
}

// An empty resource list is never full. `exclude` names the appointment being moved, so that its
// present holds do not count against its own new window; nullopt counts every live hold.
bool roomsFull(db::AppDatabase& db, const std::vector<std::int64_t>& resources, const db::DateTime& start,
               const db::DateTime& end, std::optional<std::int64_t> exclude) {
    if (resources.empty())
        return false;
    const auto holds = network::liveResourceBookingsOverlapping(db, start, end, exclude);
    return booking::checkResourceConflict(holds, start.msSinceEpoch(), end.msSinceEpoch(), resources,
                                          network::resourceCapacities(db, resources))
        .hasConflict;
}

// One guest item per guest index, in the given order: the first object of "guests" with that index,
// else a bare item.
std::vector<BookingGuestItem> companionsFor(const std::vector<std::int64_t>& indexes, std::optional<JsonView> guests) {
    std::map<std::int64_t, BookingGuestItem> first;
    if (guests && guests->isList())
        for (const JsonView guest : guests->elements())
            if (guest.isObject()) {
                const BookingGuestItem read = BookingGuestItem::fromJson(guest);
                // emplace does not overwrite, so the first object with an index wins over later
                // ones.
                first.emplace(read.guestIndex, read);
            }
    std::vector<BookingGuestItem> out;
    for (const std::int64_t index : indexes) {
        const auto it = first.find(index);
        // An index without a guest object still gets an item, so the result matches `indexes` one
        // for one. For indexes 1 and 2 with an object for 2 alone, the result is a bare item 1
        // followed by the guest read for 2.
        out.push_back(it != first.end() ? it->second : BookingGuestItem{index, {}, {}, {}});
    }
    return out;
}

// Whether a party fits its new window, and its lines with the staff found for them. `resolved` is
// filled even when there is a problem, because the request for the desk is written from it.
struct GroupAssessment {
    bool problem = false;
    std::vector<BookingServiceItem> resolved;
};

} // namespace

// ---- gates ----

bool BookingIntentApplier::isRedelivery(db::AppDatabase& db, const BookingOutboxItem& item) const {
    // The booking's request remembers the last intent settled for it. With 12 stored, intents 11
    // and 12 are skipped and 13 goes on. Without a request, or with one that has no number yet,
    // nothing can be compared and the intent counts as new.
    const auto request = requestOf(db, item.bookingId);
    if (!request || !request->lastIntentSeq || *request->lastIntentSeq < item.seq)
        return false;
    qDebug().noquote() << QString::fromStdString("[BookingIntentApplier] " + item.intent + " seq=" + std::to_string(item.seq) +
                                                 " for " + item.bookingId + " already applied (last " +
                                                 std::to_string(*request->lastIntentSeq) + "): skipped");
    return true;
}

// A missing, non-text or unreadable expiry does not drop the intent. The comparison is strict, so
// a hold that ends at this very millisecond still stands.
bool BookingIntentApplier::holdAlreadyExpired(const BookingOutboxItem& item) const {
    const auto it = item.payload.find("holdExpiresAt");
    if (it == item.payload.end() || !it->is_string())
        return false;
    const auto hold = network::parseApptDateTime(it->get<std::string>());
    if (!hold || !(hold->toMSecsSinceEpoch() < now().msSinceEpoch()))
        return false;
    report("booking_intent_dropped", item.intent + " dropped: the cloud hold already expired",
           {{"bookingId", item.bookingId}, {"intent", item.intent}, {"seq", item.seq}, {"reason", "hold_expired"}});
    return true;
}

// ---- shared steps ----

void BookingIntentApplier::reportNotScheduled(const std::string& intent, const std::string& bookingId,
                                              std::int64_t seq) const {
    report("booking_intent_dropped", intent + " dropped: the appointment is no longer scheduled",
           {{"bookingId", bookingId}, {"intent", intent}, {"seq", seq}, {"reason", "not_scheduled"}});
}

// `relatedId` is the appointment when the move is applied and the request row when it waits for
// the desk. The key joins the booking with the new start: a second reschedule to another time gets
// a key of its own, while the same time gives the same key.
void BookingIntentApplier::notifyReschedule(db::AppDatabase& db, const std::string& bookingId, bool applied,
                                            std::int64_t relatedId, const db::DateTime& start) const {
    const std::string body = notifications::bellTime(start);
    const std::string key = bookingId + ":rescheduled:" + notifications::bellIsoUtc(start);
    notifications::NotificationService bells(db, clock());
    if (applied)
        bells.createForConfirmedBooking(relatedId, body, bookingId, "Online booking rescheduled", key);
    else
        bells.createForBooking(body, relatedId, bookingId, "Online booking reschedule request", key);
}

// For a reschedule to the time the appointment already has. There is nothing to move, but the
// sequence number is stored so that a redelivery is recognised, and a pending request is closed as
// accepted because no question is left for the desk. A request already settled keeps its status,
// and without a request nothing is written.
void BookingIntentApplier::settleUnmoved(db::AppDatabase& db, const std::string& bookingId, std::int64_t seq) const {
    db.transaction([&] {
        const auto request = requestOf(db, bookingId);
        if (!request)
            return;
        db::BookingRequestsCompanion change;
        change.lastIntentSeq = seq;
        if (request->status == "pending")
            change.status = std::string("accepted");
        db.bookingRequests().update(change, db::Where("id = ?", {request->id}));
        // `request` is the copy read before the update, so it still shows "pending" here although
        // the row now says "accepted".
        if (request->status == "pending")
            notifications::NotificationService(db, clock()).retractRescheduleRequestNotifications(bookingId);
    });
}

void BookingIntentApplier::recordRescheduleRequest(db::AppDatabase& db, std::int64_t appointmentId,
                                                   const std::string& bookingId, const db::DateTime& start,
                                                   const db::DateTime& end, bool hasConflict, RescheduleOutcome outcome,
                                                   std::int64_t seq, const std::vector<BookingServiceItem>& lines,
                                                   const std::optional<std::string>& timezone,
                                                   const std::optional<std::vector<BookingGuestItem>>& guests) const {
    // Keeps one request row per booking: the existing one is overwritten whatever its status,
    // otherwise a row is inserted. Callers run this inside their own transaction, so that the row
    // agrees with what happened to the appointment.
    const auto existing = requestOf(db, bookingId);
    const std::string status =
        outcome == Outcome::pending ? "pending" : outcome == Outcome::declined ? "rejected" : "accepted";
    const db::DateTime at = now();
    std::int64_t requestId = 0;
    if (!existing) {
        // Contact details are gathered for a new row alone; an existing row keeps those it has.
        std::optional<std::string> name;
        std::optional<std::string> phone;
        std::optional<std::string> email;
        if (const auto appointment = db.appointments().selectOne(db::Where("cloud_booking_id = ?", {bookingId}), "ORDER BY id")) {
            const auto customer =
                db.select("SELECT name, phone, email FROM customers WHERE id = ?", {appointment->customerId});
            // The name typed at booking goes before the customer record's name, unless it is blank
            // once trimmed.
            if (appointment->bookedName && !QString::fromStdString(*appointment->bookedName).trimmed().isEmpty())
                name = QString::fromStdString(*appointment->bookedName).trimmed().toStdString();
            else if (!customer.empty())
                name = network::apptOptionalText(customer[0][0]);
            if (!customer.empty()) {
                phone = network::apptOptionalText(customer[0][1]);
                email = network::apptOptionalText(customer[0][2]);
            }
        }
        auto row = db::BookingRequestsCompanion::insert(bookingId, start, end, booking::encodeBookingServices(lines), at);
        // A new row without a timezone stores an empty text, whereas the update below keeps the
        // timezone already stored.
        row.timezone = timezone.value_or("");
        if (guests)
            if (const auto encoded = booking::encodeBookingGuests(*guests))
                row.guestsJson = *encoded;
        row.customerName = name ? db::Value<std::string>(*name) : db::Value<std::string>::null();
        row.customerPhone = phone ? db::Value<std::string>(*phone) : db::Value<std::string>::null();
        row.customerEmail = email ? db::Value<std::string>(*email) : db::Value<std::string>::null();
        row.status = status;
        row.hasConflict = hasConflict;
        // Marks since when a rejection by the store has been waiting to reach the cloud. The other
        // outcomes hold null here.
        row.cloudRejectPendingSince =
            outcome == Outcome::declined ? db::Value<db::DateTime>(at) : db::Value<db::DateTime>::null();
        // Ties the request to the appointment it would move. acceptedRescheduleOf and
        // reschedulePendingFor look for this link when an expiry arrives later.
        row.rescheduleOfAppointmentId = appointmentId;
        row.lastIntentSeq = seq;
        requestId = db.bookingRequests().insert(row);
    } else {
        requestId = existing->id;
        db::BookingRequestsCompanion change;
        change.requestedStart = start;
        change.requestedEnd = end;
        change.timezone = timezone.value_or(existing->timezone);
        change.servicesJson = booking::encodeBookingServices(lines);
        // No guest list at all (a reschedule of one person) leaves the stored guests alone; a list
        // that encodes to nothing clears them.
        if (guests) {
            const auto encoded = booking::encodeBookingGuests(*guests);
            change.guestsJson = encoded ? db::Value<std::string>(*encoded) : db::Value<std::string>::null();
        }
        change.status = status;
        change.hasConflict = hasConflict;
        // Written on every update, so a row once declined loses its mark when a newer intent is
        // queued or applied.
        change.cloudRejectPendingSince =
            outcome == Outcome::declined ? db::Value<db::DateTime>(at) : db::Value<db::DateTime>::null();
        change.rescheduleOfAppointmentId = appointmentId;
        change.lastIntentSeq = seq;
        db.bookingRequests().update(change, db::Where("id = ?", {requestId}));
    }
    notifications::NotificationService bells(db, clock());
    switch (outcome) {
    // No bell for the move itself here: callers ring it once their transaction has committed, so a
    // rollback leaves no news of a move that did not happen.
    case Outcome::applied:
        bells.retractRescheduleRequestNotifications(bookingId);
        break;
    case Outcome::declined:
        // The audit entry sets the new status beside the former one, which is null when the
        // request was inserted just now.
        network::writeAuditLog(db, "booking_auto_declined", std::nullopt, {{"status", "rejected"}},
                               {{"status", existing ? nlohmann::ordered_json(existing->status) : nlohmann::ordered_json(nullptr)}},
                               requestId, "bookingRequest", at.msSinceEpoch());
        bells.retractRescheduleRequestNotifications(bookingId);
        // This bell points to the appointment, which keeps its old time; the body and the key
        // carry the time that was asked for and refused.
        bells.createForAppointment(appointmentId, bookingId, "Online reschedule request declined automatically (conflict)",
                                   "booking_reschedule_declined", notifications::bellTime(start),
                                   bookingId + ":reschedule_declined:" + notifications::bellIsoUtc(start));
        break;
    case Outcome::pending:
        notifyReschedule(db, bookingId, false, requestId, start);
        break;
    }
}

std::pair<bool, std::vector<std::int64_t>> BookingIntentApplier::inPlaceRooms(db::AppDatabase& db, std::int64_t appointmentId,
                                                                              const db::DateTime& start,
                                                                              const db::DateTime& end,
                                                                              const std::vector<std::int64_t>& serviceIds) const {
    // The union of the rooms the services need and those held now, without repeats. A room the
    // appointment holds although no service calls for it therefore moves along instead of being
    // dropped.
    std::vector<std::int64_t> ids = network::resourcesRequiredByServices(db, serviceIds);
    for (const std::int64_t held : network::heldResourceIds(db, appointmentId))
        if (std::find(ids.begin(), ids.end(), held) == ids.end())
            ids.push_back(held);
    if (ids.empty())
        return {false, {}};
    // The appointment's own holds are left out of the test. Moving from 10:00-11:00 to 10:30-11:30
    // in a room for one would otherwise collide with itself.
    return {roomsFull(db, ids, start, end, appointmentId), ids};
}

void BookingIntentApplier::moveRoomsInPlace(db::AppDatabase& db, std::int64_t appointmentId, const db::DateTime& start,
                                            const db::DateTime& end, const std::vector<std::int64_t>& serviceIds) const {
    // Runs inside the transaction that moves the appointment and tests the rooms again, since the
    // earlier test was made before it began. The list must be built before the release below,
    // because it includes the rooms held now.
    const auto [conflict, ids] = inPlaceRooms(db, appointmentId, start, end, serviceIds);
    // Leaving by exception makes the caller's transaction roll back, which also undoes the new
    // time and staff already written.
    if (conflict)
        throw RoomTaken{};
    network::releaseResourceBookings(db, {appointmentId});
    // Each room is held for the appointment's whole window, not for the part a single line takes.
    for (const std::int64_t resourceId : ids)
        db.execute("INSERT INTO appointment_resources (appointment_id, resource_id, start_at, end_at, device_id) VALUES "
                   "(?, ?, ?, ?, ?)",
                   {appointmentId, resourceId, start.storedSeconds(), end.storedSeconds(), deviceId_});
}

// ---- a reschedule of one person ----

void BookingIntentApplier::onRescheduled(db::AppDatabase& db, const std::string& bookingId,
                                         const nlohmann::ordered_json& payloadJson, std::int64_t seq) const {
    // Reads the intent, then takes one of four ways: update a booking that is still a request,
    // settle a move to the same time, move the appointment at once, or record the reschedule as
    // pending or declined. Staff and rooms are tested before the transaction, status and rooms
    // again within it.
    const JsonDocument document = intentDocument(payloadJson);
    const JsonView payload = document.root();
    const db::DateTime start = intentInstant(payload, "requestedStart", bookingId);
    const db::DateTime end = intentInstant(payload, "requestedEnd", bookingId);
    const auto staffMember = payload.find("staffId");
    if (!staffMember || !staffMember->isNumber())
        throw BookingPayloadError("rescheduled intent has no staffId for " + bookingId);
    // A fraction is cut off towards zero, so 7.0 and 7.9 both name staff 7.
    const auto intentStaff = static_cast<std::int64_t>(std::trunc(staffMember->asDouble()));
    std::vector<BookingServiceItem> intentLines;
    // The list is optional here, and entries that are not objects are passed over. Every line is
    // put on guest 0, since this intent speaks for one person.
    if (const auto services = payload.find("services"); services && services->isList())
        for (const JsonView line : services->elements())
            if (line.isObject())
                intentLines.push_back(BookingServiceItem::fromJson(line).copyWith(0, std::nullopt));
    const std::optional<std::string> timezone = payloadText(payload, "timezone");
    const bool autoConfirm = db::readStoreSettings(db).bookingAutoConfirm;

    const auto appointment = liveAppointmentOf(db, bookingId);
    if (!appointment) {
        // With no live appointment, the booking may still be a request awaiting the desk, which
        // then takes the new time. If there is none either, the intent has nothing to change.
        const auto request = pendingRequestOf(db, bookingId);
        if (!request)
            return;
        auto lines = booking::decodeBookingServices(request->servicesJson);
        // Tells a list that is really empty from one that could not be read: blank text and "[]"
        // pass silently, any other text that yields no lines is reported.
        const QString stored = QString::fromStdString(request->servicesJson).trimmed();
        if (lines.empty() && !stored.isEmpty() && stored != QStringLiteral("[]"))
            report("error", "booking servicesJson decoded to no services",
                   {{"reason", "booking_services_decode_failed"}, {"bookingId", bookingId}});
        // The intent's staff member applies to the booker, guest 0; lines of other guests keep
        // theirs.
        for (auto& line : lines)
            if (line.guestIndex == 0)
                line = line.copyWith(std::nullopt, intentStaff);
        bool conflict = false;
        // Each staff member is tested once, however many lines they have, and over the whole
        // window. A conflict is just flagged on the request, which stays with the desk.
        std::set<std::int64_t> tested;
        for (const auto& line : lines)
            if (tested.insert(line.staffId).second && hasStaffConflict(db, start, end, line.staffId)) {
                conflict = true;
                break;
            }
        db.transaction([&] {
            db::BookingRequestsCompanion change;
            change.requestedStart = start;
            change.requestedEnd = end;
            change.servicesJson = booking::encodeBookingServices(lines);
            change.status = std::string("pending");
            change.hasConflict = conflict;
            change.lastIntentSeq = seq;
            db.bookingRequests().update(change, db::Where("id = ?", {request->id}));
        });
        notifyReschedule(db, bookingId, false, request->id, start);
        return;
    }
    // A live appointment in any state but "scheduled" is left where it is.
    if (appointment->status != "scheduled")
        return;
    if (appointment->scheduledAt == start && appointment->endAt && *appointment->endAt == end) {
        settleUnmoved(db, bookingId, seq);
        return;
    }
    // The end must lie after the start; an empty window is as invalid as a reversed one.
    const bool valid = start < end;
    const std::vector<db::AppointmentService> stored =
        db.appointmentServices().select(db::Where("appointment_id = ?", {appointment->id}), "ORDER BY id");
    // Indexed by sort order to pair the intent's lines with the stored ones; if two share a sort
    // order, the later one wins.
    std::map<std::int64_t, BookingServiceItem> intentBySort;
    for (const auto& line : intentLines)
        intentBySort[line.sortOrder] = line;

    // The proposal is built from the stored lines, so the intent can change who does a service but
    // not which services there are. A stored line that the intent leaves out stays in.
    std::vector<BookingServiceItem> proposed;
    std::vector<std::int64_t> storedServices;
    std::set<std::int64_t> storedGuests;
    for (const auto& row : stored) {
        BookingServiceItem line;
        line.serviceId = row.serviceId;
        line.sortOrder = row.sortOrder;
        line.guestIndex = row.guestIndex;
        if (row.guestIndex == 0) {
            const auto it = intentBySort.find(row.sortOrder);
            if (it != intentBySort.end() && it->second.staffRequested == true) {
                line.staffId = it->second.staffId;
                line.staffRequested = true;
            } else {
                line.staffId = intentStaff;
            }
        } else {
            line.staffId = row.staffId;
        }
        proposed.push_back(line);
        storedServices.push_back(row.serviceId);
        storedGuests.insert(row.guestIndex);
    }

    bool blocked = !valid;
    bool unresolved = false;
    std::vector<BookingServiceItem> moved;
    if (valid) {
        // Both checks leave this appointment out, or its present time could block its new one. The
        // loop stops at the first failure, so `moved` matches `stored` index by index just when it
        // runs to the end, and the write below relies on that.
        for (const auto& line : proposed) {
            if (hasStaffConflict(db, start, end, line.staffId, appointment->id)) {
                blocked = true;
                break;
            }
            const auto staff = resolveBookingStaff(db, start, end, line.staffId, line.serviceId, {}, appointment->id);
            if (!staff) {
                unresolved = true;
                break;
            }
            moved.push_back(line.copyWith(std::nullopt, *staff));
        }
    }
    // Rooms are looked at once the staff fit; after an earlier failure the answer would change
    // nothing.
    const bool roomConflict =
        valid && !blocked && !unresolved && inPlaceRooms(db, appointment->id, start, end, storedServices).first;
    bool hard = blocked || unresolved || roomConflict || isOverLimit(start, end, intentLines);
    // A party shows either in the lines, as two or more guest indexes, or in active guest rows.
    // This intent describes one person, so a party is not moved automatically but put before the
    // desk.
    const bool party = storedGuests.size() >= 2 || !activeGuestIndexes(db, appointment->id).empty();

    if (!hard && autoConfirm && !party) {
        try {
            const bool done = db.transaction([&] {
                // Returning false commits an empty transaction, and the code after it reports the
                // intent as dropped.
                if (!stillScheduled(db, appointment->id))
                    return false;
                db::AppointmentsCompanion change;
                change.scheduledAt = start;
                change.endAt = end;
                db::writeBumpingVersion(db.appointments(), change, db::Where("id = ?", {appointment->id}));
                // `moved` has one entry for each stored row here, because a shortened list would
                // have set `hard`. Offset and duration override are cleared along with the staff
                // change, so the lines do not carry their old placement into the new window.
                for (std::size_t i = 0; i < stored.size(); ++i)
                    db.execute("UPDATE appointment_services SET staff_id = ?, start_offset_min = NULL, "
                               "duration_override_min = NULL WHERE id = ?",
                               {moved[i].staffId, stored[i].id});
                // Can throw RoomTaken, which takes back the writes above; the request is recorded
                // as accepted after this has succeeded.
                moveRoomsInPlace(db, appointment->id, start, end, storedServices);
                recordRescheduleRequest(db, appointment->id, bookingId, start, end, false, Outcome::applied, seq, moved,
                                        timezone);
                return true;
            });
            // The bell rings after the commit, when the move is final.
            if (done)
                notifyReschedule(db, bookingId, true, appointment->id, start);
            else
                reportNotScheduled("rescheduled", bookingId, seq);
            return;
        } catch (const RoomTaken&) {
            // A room was taken between the test and the write. Control falls to the block below,
            // where auto-confirm is on and there is no party, so the request is recorded as
            // declined.
            hard = true;
        }
    }
    // Without auto-confirm, or with a party, the desk decides and `hard` is shown as a conflict.
    // Otherwise this point is reached just when the move failed, and the store declines it.
    // `proposed` is stored because `moved` may have been cut short.
    db.transaction([&] {
        if (!stillScheduled(db, appointment->id))
            return;
        recordRescheduleRequest(db, appointment->id, bookingId, start, end, hard,
                                !autoConfirm || party ? Outcome::pending : Outcome::declined, seq, proposed, timezone);
    });
}

// ---- a reschedule of a party ----

void BookingIntentApplier::onGroupRescheduled(db::AppDatabase& db, const std::string& bookingId,
                                              const nlohmann::ordered_json& payloadJson, std::int64_t seq) const {
    const JsonDocument document = intentDocument(payloadJson);
    const JsonView payload = document.root();
    const db::DateTime start = intentInstant(payload, "requestedStart", bookingId);
    const db::DateTime end = intentInstant(payload, "requestedEnd", bookingId);
    const auto services = payload.find("services");
    // Unlike a single reschedule, a party's intent must bring its lines: a missing or non-list
    // value and an empty list both throw.
    if (!services || !services->isList())
        throw models::JsonDecodeError("services", services ? "is not a list" : "is missing");
    const std::vector<BookingServiceItem> lines = models::json::readEach(
        *services, "services", [](JsonView line) { return BookingServiceItem::fromJson(line); });
    if (lines.empty())
        throw BookingPayloadError("group_rescheduled intent has no services: " + bookingId);
    // The companions' indexes, each once and in ascending order: lines of guests 2, 0, 1 and 2
    // give 1 and 2. Index 0 is the booker and gets no guest item.
    std::set<std::int64_t> others;
    for (const auto& line : lines)
        if (line.guestIndex != 0)
            others.insert(line.guestIndex);
    const std::vector<BookingGuestItem> companions =
        companionsFor(std::vector<std::int64_t>(others.begin(), others.end()), payload.find("guests"));
    const std::optional<std::string> timezone = payloadText(payload, "timezone");
    const bool autoConfirm = db::readStoreSettings(db).bookingAutoConfirm;
    // A window that does not end after it starts counts as over the limit, and the short circuit
    // keeps it from reaching isOverLimit.
    const bool overLimit = !(start < end) || isOverLimit(start, end, lines);

    // Tests the party for the window. `exclude` is the appointment when one exists, and nullopt
    // while the booking is still a request.
    const auto assess = [&](std::optional<std::int64_t> exclude) {
        GroupAssessment out;
        out.resolved = lines;
        // Staff and rooms are not looked up for such a window; the lines go back as the intent
        // gave them.
        if (overLimit) {
            out.problem = true;
            return out;
        }
        // Staff are resolved against each line's own window. Afterwards the party is tested
        // against itself, since two guests cannot have the same person at the same time.
        const auto windows = bookingLineWindows(db, start, end, lines);
        const ResolvedLines resolved = resolveBookingLinesStaff(db, lines, windows, exclude, true);
        out.resolved = resolved.lines;
        out.problem = resolved.unresolved || bookingPartyStaffOverlap(db, start, end, resolved.lines);
        // An existing appointment is tested with the rooms it holds as well as those its services
        // need, its own holds left out. A request holds no appointment's rooms, so the needs of
        // its services are enough.
        if (!out.problem && exclude)
            out.problem = inPlaceRooms(db, *exclude, start, end, lineServiceIds(resolved.lines)).first;
        if (!out.problem && !exclude)
            out.problem = roomsFull(db, network::resourcesRequiredByServices(db, lineServiceIds(resolved.lines)), start, end,
                                    std::nullopt);
        return out;
    };

    const auto appointment = liveAppointmentOf(db, bookingId);
    if (!appointment) {
        const auto request = pendingRequestOf(db, bookingId);
        if (!request)
            return;
        // Still a request, so a problem does not decline it: it is flagged as a conflict and the
        // desk answers.
        const GroupAssessment assessment = assess(std::nullopt);
        db::BookingRequestsCompanion change;
        change.requestedStart = start;
        change.requestedEnd = end;
        change.servicesJson = booking::encodeBookingServices(assessment.resolved);
        const auto guests = booking::encodeBookingGuests(companions);
        change.guestsJson = guests ? db::Value<std::string>(*guests) : db::Value<std::string>::null();
        change.status = std::string("pending");
        change.hasConflict = assessment.problem;
        change.lastIntentSeq = seq;
        db.bookingRequests().update(change, db::Where("id = ?", {request->id}));
        notifyReschedule(db, bookingId, false, request->id, start);
        return;
    }
    if (appointment->status != "scheduled")
        return;
    if (appointment->scheduledAt == start && appointment->endAt && *appointment->endAt == end) {
        settleUnmoved(db, bookingId, seq);
        return;
    }
    const GroupAssessment assessment = assess(appointment->id);
    const std::int64_t id = appointment->id;
    // Records the outcome without moving the appointment. Must run inside a transaction, and
    // writes nothing once the appointment is no longer scheduled. A decline is marked as a
    // conflict even if the assessment found none, as when a room is lost at the last moment.
    const auto record = [&](bool declined) {
        if (!stillScheduled(db, id))
            return;
        recordRescheduleRequest(db, id, bookingId, start, end, assessment.problem || declined,
                                declined ? Outcome::declined : Outcome::pending, seq, assessment.resolved, timezone,
                                companions);
    };
    // Comes before the test for a problem: with auto-confirm off, or a party edited in the store,
    // the desk decides even when the new window does not fit, and the store does not decline by
    // itself.
    if (!autoConfirm || partyEditedSince(db, id, lines)) {
        db.transaction([&] { record(false); });
        return;
    }
    if (assessment.problem) {
        db.transaction([&] { record(true); });
        return;
    }
    try {
        const GroupApply applied = db.transaction([&] {
            if (!stillScheduled(db, id))
                return GroupApply::none;
            // Asked again because the first answer was read outside the transaction; an edit made
            // since then sends the move to the desk.
            if (partyEditedSince(db, id, lines)) {
                record(false);
                return GroupApply::queued;
            }
            db::AppointmentsCompanion change;
            change.scheduledAt = start;
            change.endAt = end;
            db::writeBumpingVersion(db.appointments(), change, db::Where("id = ?", {id}));
            // Each line must hit exactly one stored row by guest, sort order and service. A count
            // of 0 means the row is gone or changed, 2 that it is ambiguous; either way the throw
            // rolls back the new time and the lines already updated.
            for (const auto& line : assessment.resolved)
                if (db.execute("UPDATE appointment_services SET staff_id = ?, start_offset_min = NULL, duration_override_min "
                               "= NULL WHERE appointment_id = ? AND guest_index = ? AND sort_order = ? AND service_id = ?",
                               {line.staffId, id, line.guestIndex, line.sortOrder, line.serviceId}) != 1)
                    throw GroupLinesChanged{};
            moveRoomsInPlace(db, id, start, end, lineServiceIds(assessment.resolved));
            recordRescheduleRequest(db, id, bookingId, start, end, false, Outcome::applied, seq, assessment.resolved,
                                    timezone, companions);
            return GroupApply::applied;
        });
        // "queued" needs nothing more, because recordRescheduleRequest has already rung the bell
        // for the desk.
        if (applied == GroupApply::none)
            reportNotScheduled("group_rescheduled", bookingId, seq);
        else if (applied == GroupApply::applied)
            notifyReschedule(db, bookingId, true, id, start);
    } catch (const GroupLinesChanged&) {
        // The failed transaction left nothing behind, so the outcome is recorded in a new one.
        // Changed lines need a person to look at them and stay pending, whereas a taken room,
        // below, is a plain conflict and is declined.
        db.transaction([&] { record(false); });
    } catch (const RoomTaken&) {
        db.transaction([&] { record(true); });
    }
}

// ---- cancellations and expiries ----

void BookingIntentApplier::closePendingRequest(db::AppDatabase& db, const std::string& bookingId,
                                               const std::string& status) const {
    // Touches a pending request and nothing else; one already accepted, rejected or expired keeps
    // its status, and its bell is not retracted.
    const auto request = pendingRequestOf(db, bookingId);
    if (!request)
        return;
    db::BookingRequestsCompanion change;
    change.status = status;
    db.bookingRequests().update(change, db::Where("id = ?", {request->id}));
    notifications::NotificationService(db, clock()).retractBookingRequestNotification(bookingId);
}

void BookingIntentApplier::notifyAfterAccept(db::AppDatabase& db, std::int64_t appointmentId, const std::string& bookingId,
                                             const std::string& kind, const std::string& title,
                                             const std::string& type) const {
    // Loads the appointment anew, so the bell shows the time and name stored now. `kind` goes into
    // the key, which keeps the expired and the restored notice for the same time apart.
    const auto appointment = db.appointments().selectOne(db::Where("id = ?", {appointmentId}));
    if (!appointment)
        return;
    std::optional<std::string> customerName;
    if (const auto value = db.selectValue("SELECT name FROM customers WHERE id = ?", {appointment->customerId}))
        customerName = network::apptOptionalText(*value);
    notifications::NotificationService(db, clock())
        .createForAppointment(appointment->id, bookingId, title, type,
                              notifications::bellName(appointment->bookedName, customerName) +
                                  notifications::kBellSeparator + notifications::bellTime(appointment->scheduledAt),
                              bookingId + ":" + kind + ":" + notifications::bellIsoUtc(appointment->scheduledAt));
}

namespace {

// How onCancelByStatus left the appointment: "none" means it was no longer scheduled,
// "requestOnly" that just a pending reschedule lapses, "afterAccept" that the store had already
// accepted the move, "cancelled" that it was cancelled and its rooms freed.
enum class Expiry { none, requestOnly, afterAccept, cancelled };

constexpr const char* kExpiredAfterAcceptTitle =
    "The customer was told the new time could not be confirmed; contact the customer";

// True when a reschedule of this very appointment was accepted, by staff or automatically; the
// link to the appointment keeps an accepted request without one from matching.
bool acceptedRescheduleOf(db::AppDatabase& db, const std::string& bookingId, std::int64_t appointmentId) {
    return db.selectValue("SELECT id FROM booking_requests WHERE cloud_booking_id = ? AND status = 'accepted' AND "
                          "reschedule_of_appointment_id = ? LIMIT 1",
                          {bookingId, appointmentId})
        .has_value();
}

// Looks first for a pending request linked to the appointment, then for one of the same cloud
// booking that has no link. An appointment without a cloud booking id can match by the link alone.
bool reschedulePendingFor(db::AppDatabase& db, const db::Appointment& appointment) {
    if (db.selectValue("SELECT id FROM booking_requests WHERE reschedule_of_appointment_id = ? AND status = 'pending' LIMIT 1",
                       {appointment.id}))
        return true;
    return appointment.cloudBookingId && !appointment.cloudBookingId->empty() &&
           db.selectValue("SELECT id FROM booking_requests WHERE cloud_booking_id = ? AND reschedule_of_appointment_id IS "
                          "NULL AND status = 'pending' LIMIT 1",
                          {*appointment.cloudBookingId});
}

} // namespace

// Serves cancellations and hold expiries, told apart by `status`, which also becomes the status of
// a pending request. The appointment is settled in a transaction, bells follow after the commit,
// and the request is closed last.
void BookingIntentApplier::onCancelByStatus(db::AppDatabase& db, const std::string& bookingId,
                                            const std::string& status) const {
    const auto appointment = liveAppointmentOf(db, bookingId);
    if (appointment && appointment->status == "scheduled") {
        const Expiry expiry = db.transaction([&] {
            if (!stillScheduled(db, appointment->id))
                return Expiry::none;
            // Just an expiry can spare the appointment. If a reschedule is waiting, it is the new
            // time that lapsed; if one was accepted, the appointment already stands at the new
            // time and staff are told to contact the customer. Any other status cancels in both
            // cases.
            if (status == "expired") {
                if (reschedulePendingFor(db, *appointment))
                    return Expiry::requestOnly;
                if (acceptedRescheduleOf(db, bookingId, appointment->id))
                    return Expiry::afterAccept;
            }
            db::AppointmentsCompanion change;
            change.status = std::string("cancelled");
            db::writeBumpingVersion(db.appointments(), change, db::Where("id = ?", {appointment->id}));
            // The rooms are freed in the same transaction as the cancellation, so a cancelled
            // appointment does not go on blocking them.
            network::releaseResourceBookings(db, {appointment->id});
            return Expiry::cancelled;
        });
        if (expiry == Expiry::afterAccept) {
            notifyAfterAccept(db, appointment->id, bookingId, "expired_after_accept", kExpiredAfterAcceptTitle,
                              "booking_reschedule_expired_after_accept");
            return;
        }
        if (expiry == Expiry::cancelled) {
            std::optional<std::string> customerName;
            if (const auto value = db.selectValue("SELECT name FROM customers WHERE id = ?", {appointment->customerId}))
                customerName = network::apptOptionalText(*value);
            notifications::NotificationService(db, clock())
                .createForCancelledBooking(appointment->id,
                                           notifications::bellName(appointment->bookedName, customerName) +
                                               notifications::kBellSeparator +
                                               notifications::bellTime(appointment->scheduledAt),
                                           bookingId);
        }
    }
    // Reached also when there was no scheduled appointment, so a booking that is still a request
    // is closed by the same intent.
    closePendingRequest(db, bookingId, status);
}

void BookingIntentApplier::onRescheduleExpired(db::AppDatabase& db, const std::string& bookingId,
                                               const nlohmann::ordered_json& payload) const {
    // The usual case: the desk had not answered yet, so the request expires and the appointment
    // keeps its time.
    if (pendingRequestOf(db, bookingId)) {
        closePendingRequest(db, bookingId, "expired");
        return;
    }
    const auto appointment = liveAppointmentOf(db, bookingId);
    if (!appointment || appointment->status != "scheduled")
        return;
    // With neither a pending nor an accepted reschedule, the expiry has nothing to act on here.
    if (!acceptedRescheduleOf(db, bookingId, appointment->id))
        return;
    std::optional<QDateTime> restored;
    if (const auto it = payload.find("restoredStart"); it != payload.end() && it->is_string())
        restored = network::parseApptDateTime(it->get<std::string>());
    // A missing or unreadable restored time leaves open which time the customer now has, so staff
    // get the general notice.
    if (!restored) {
        notifyAfterAccept(db, appointment->id, bookingId, "expired_after_accept", kExpiredAfterAcceptTitle,
                          "booking_reschedule_expired_after_accept");
        return;
    }
    // Staff are told when the cloud's time differs from the store's: restored to 10:00 while the
    // appointment stands at 14:00 rings, equal instants do not. The appointment itself is not
    // moved back.
    if (restored->toMSecsSinceEpoch() != appointment->scheduledAt.msSinceEpoch())
        notifyAfterAccept(db, appointment->id, bookingId, "restored_after_accept",
                          "The cloud restored the customer's booking to the original time; contact the customer",
                          "booking_reschedule_restored_after_accept");
}

} // namespace glimmerpad::online_booking

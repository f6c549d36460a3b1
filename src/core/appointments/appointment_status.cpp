// How an appointment leaves the book or changes status without a time change: the status move with
// its deposit refund decision, freeing its slots (resources, waitlist), delete, and a change across a
// recurring series.

#include "core/appointments/appointment_body.h"
#include "core/appointments/appointment_booking_routes.h"
#include "core/appointments/appointment_merchant_operations.h"
#include "core/appointments/appointment_status_routes.h"
#include "core/appointments/appointment_text.h"
#include "core/appointments/resource_bookings.h"
#include "core/booking/deposit_refund_rules.h"
#include "core/database/app_database.h"
#include "core/database/ops/party_placeholders.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/waitlist_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/idempotency_guard.h"
#include "core/network/server/request_values.h"

#include <set>

namespace glimmerpad::network {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// "checked_in" comes only from a check-in and "scheduled" only from a revive or reopen: a status move
// writes one of the statuses an appointment ends in.
bool isEndingStatus(const std::string& status) {
    // The match is exact, so "Cancelled" with a capital fails; writeStatusMove and seriesScope
    // turn a false answer into a 400 "unsupported_status".
    return status == "completed" || status == "cancelled" || status == "no_show";
}

// "completed" is left out on purpose of the rule: statusMove and seriesScope keep the resource
// holds of a completed visit, and placeholdersFollowStatus retires nothing for it.
bool freesItsSlots(const std::string& status) {
    return status == "cancelled" || status == "no_show";
}

// An empty cloudBookingId counts as none, so remove() deletes such an appointment's row instead of
// keeping it as cancelled.
bool isOnlineBooking(const db::Appointment& appt) {
    return appt.cloudBookingId && !appt.cloudBookingId->empty();
}

// The audit log's picture of the appointment, built from the row as read before the delete or
// cancel. A missing endAt or cloudBookingId is written as JSON null, so the set of keys stays the
// same.
ordered_json deletedAppointmentSummary(const db::Appointment& appt) {
    return {{"status", appt.status},
            {"customerId", appt.customerId},
            {"scheduledAt", apptLocalIso(appt.scheduledAt)},
            {"endAt", appt.endAt ? ordered_json(apptLocalIso(*appt.endAt)) : ordered_json()},
            {"cloudBookingId", appt.cloudBookingId ? ordered_json(*appt.cloudBookingId) : ordered_json()}};
}

} // namespace

void AppointmentStatusRoutes::mount(Router& r) {
    r.get("/api/appointments/<id>/reopen-preview", plain([this](HttpRequest& q) { return reopenPreview(q); }));
    // The status class answers the status moves and every body the others leave (one that is no JSON
    // object, or names no other change): its refusals are the dispatcher's last word.
    r.patch("/api/appointments/<id>",
            changeRoute({AppointmentPatchKind::reopen, AppointmentPatchKind::revive, AppointmentPatchKind::status},
                        true, true,
                        [this](HttpRequest& q, AppointmentPatchKind kind, const db::Appointment& appt) {
                            return change(q, kind, appt);
                        }));
    r.patch("/api/appointments/<id>/series-scope", idempotent([this](HttpRequest& q) { return seriesScope(q); }, false));
}

HttpResponse AppointmentStatusRoutes::change(HttpRequest& q, AppointmentPatchKind kind, const db::Appointment& appt) {
    switch (kind) {
    case AppointmentPatchKind::reopen: return reopen(q, appt);
    case AppointmentPatchKind::revive: return revive(q, appt);
    // The status kind lands here together with the leftover bodies mount() takes on, so
    // writeStatusMove has to cope with a body that names no status.
    default: return statusMove(q, appt);
    }
}

// Decides what a status change writes to depositRefundCents, but writes nothing itself: nullopt
// means the caller leaves the column alone, a number is for the caller to store. A null body means
// that no amount could be named, and the rules then decide from the deposit and the two statuses.
std::optional<std::int64_t> AppointmentBook::depositRefund(const db::Appointment& appt,
                                                              const std::optional<std::string>& newStatus,
                                                              const JsonBody* body) {
    // Without a status change there is no refund decision, so a patch of notes alone leaves the
    // refund as it is even when it sends depositRefundCents.
    if (!newStatus)
        return std::nullopt;
    constexpr const char* key = "depositRefundCents";
    // Absent and null are different questions to the rules: an absent key passes a null pointer,
    // while a key sent as null passes a pointer to that JSON null. moveStatusForMerchant relies on
    // the same difference.
    const bool asked = body && body->state(key) != JsonBody::State::absent;
    const auto decision = booking::depositRefundDecision(appt.depositAmountCents, appt.depositStatus, *newStatus,
                                                         appt.status, asked ? &body->json().at(key) : nullptr);
    switch (decision.kind) {
    case booking::DepositRefundDecision::Kind::none:
        return std::nullopt;
    case booking::DepositRefundDecision::Kind::invalid:
        // With a body the refusal can name the member at fault; without one, as in remove() and
        // seriesScope, only the code is thrown.
        if (body)
            body->refuse(key, "invalid_deposit_refund");
        throw AppointmentRefusal(400, "invalid_deposit_refund");
    case booking::DepositRefundDecision::Kind::write:
        break;
    }
    return decision.refundCents;
}

// Expects the rows as they were before the update, because the old status decides: placeholders
// are retired for visits that were live and restored for visits that had been cancelled or marked
// no_show. Rows read again after the write would carry the new status and match neither test.
// "completed" takes neither branch.
void AppointmentBook::placeholdersFollowStatus(const std::vector<db::Appointment>& before, const std::string& newStatus) {
    if (freesItsSlots(newStatus)) {
        std::vector<std::int64_t> ids;
        for (const auto& a : before)
            if (isLiveAppointmentStatus(a.status))
                ids.push_back(a.id);
        // Stays empty when, say, a cancelled visit becomes a no_show: it was not live any more, so
        // there is nothing to retire a second time.
        if (!ids.empty())
            db::retirePartyPlaceholders(db_, ids);
    } else if (newStatus == "scheduled") {
        for (const auto& a : before)
            if (freesItsSlots(a.status))
                db::restorePartyPlaceholders(db_, a.id);
    }
}

// Writes the status, notes and cancel reason of one appointment along with everything that hangs
// on the status. A status that is not an ending is refused before the transaction starts, and a
// row that is gone gives a 404. statusMove and moveStatusForMerchant call this inside a
// transaction of their own, so AppDatabase::transaction has to allow nesting. Freeing the slots is
// left to those callers.
void AppointmentBook::writeStatusMove(std::int64_t appointmentId, const JsonBody& body, const std::string& deviceId) {
    const auto status = body.optionalText("status");
    if (status && !isEndingStatus(*status))
        throw HttpError(400, "unsupported_status", {{"field", "status"}});
    db_.transaction([&] {
        const auto appt = findAppointment(appointmentId);
        if (!appt)
            throw HttpError(404, "not_found");
        // Decided from the row before the write, while the old status and the deposit are still in
        // hand. A refused amount throws here, ahead of the update.
        const auto refund = depositRefund(*appt, status, &body);
        db::AppointmentsCompanion change;
        if (status)
            change.status = *status;
        // Testing the state rather than the text keeps two cases apart: an absent key leaves the
        // column alone, while a key sent as null still sets the field, with an empty optional.
        // cancelReason works the same way.
        if (body.state("notes") != JsonBody::State::absent)
            change.notes = db::Value<std::string>(body.optionalText("notes"));
        if (body.state("cancelReason") != JsonBody::State::absent)
            change.cancelReason = db::Value<std::string>(body.optionalText("cancelReason"));
        // Set whatever else the body holds, so a body with no known member still writes the row.
        change.deviceId = deviceId;
        if (refund)
            change.depositRefundCents = *refund;
        db::writeBumpingVersion(db_.appointments(), change, db::Where("id = ?", {appointmentId}));
        if (status) {
            // appt still carries the old status, which placeholdersFollowStatus compares with the
            // new one.
            placeholdersFollowStatus({*appt}, *status);
            closePendingReschedules({appointmentId}, *status);
        }
    });
}

// Deletes the visit's resource holds and offers the start of each freed service line to matching
// waitlist entries. It takes the row from before the move to rebuild the timeline, but reads the
// lines from appointment_services, so it has to run while those rows still exist.
void AppointmentBook::freeSlotsOf(const db::Appointment& before) {
    db_.transaction([&] {
        releaseResourceBookings(db_, {before.id});
        // The matcher is optional: without it the holds are still released and no offer is made.
        if (!services_.findWaitlistMatches)
            return;
        const auto timeline = occupancy_.timelineOfStored(before.id, before.endAt, before.overrideMinutes, before.scheduledAt);
        // Taken once for the whole pass, so the entries offered for one visit share the same
        // offeredAt.
        const QDateTime offeredAt = now();
        std::set<std::int64_t> offered;
        for (const auto& row : db_.select("SELECT id, service_id, staff_id FROM appointment_services WHERE appointment_id "
                                          "= ? AND " +
                                              liveAppointmentLinesSql() + " ORDER BY id",
                                          {before.id})) {
            // A line the timeline has no segment for has no start time to offer, so it is passed
            // over.
            const booking::LineSegment* segment = timeline.segmentOf(apptInt(row[0]));
            if (!segment)
                continue;
            // Each line is offered at its own start, not at the start of the visit: with
            // scheduledAt 10:00 and startMin 45 the slot is 10:45.
            const QDateTime slot = apptLocal(plusMinutes(before.scheduledAt, segment->startMin));
            for (const std::int64_t waitlistId : services_.findWaitlistMatches(db_, slot, apptInt(row[1]), apptInt(row[2]))) {
                if (!offered.insert(waitlistId).second)
                    continue;
                db::WaitlistCompanion change;
                change.status = std::string("offered");
                change.offeredAt = apptInstant(offeredAt);
                db_.waitlist().update(change, db::Where("id = ?", {waitlistId}));
            }
        }
    });
}

HttpResponse AppointmentStatusRoutes::statusMove(HttpRequest& q, const db::Appointment& before) {
    const JsonBody body = JsonBody::parseObject(q.body);
    // The move and the freeing of its slots commit together: a cancelled visit never keeps its rooms.
    db_.transaction([&] {
        writeStatusMove(before.id, body, apptDeviceId(q));
        // A body without a status, or with "completed", frees nothing. `before` was read ahead of
        // the write, so it still describes the slot being given up.
        if (freesItsSlots(body.optionalText("status").value_or("")))
            freeSlotsOf(before);
    });
    return HttpResponse::json(200, ordered_json{{"ok", true}});
}

// Deletes a local appointment for good, but turns an online one into a cancelled row; a live
// ticket blocks both with a 409. An id that does not exist answers ok, so repeating a delete does
// no harm to the caller.
HttpResponse AppointmentBookingRoutes::remove(HttpRequest& q) {
    const std::int64_t id = pathId(q);
    const std::string device = apptDeviceId(q);
    const auto appt = findAppointment(id);
    if (!appt)
        return HttpResponse::json(200, ordered_json{{"ok", true}});
    db_.transaction([&] {
        // A live ticket of the visit would be left pointing at nothing, or at a cancelled booking.
        if (!db_.select("SELECT 1 FROM tickets WHERE appointment_id = ? AND status NOT IN ('voided', 'merged') LIMIT 1",
                        {id})
                 .empty())
            throw HttpError(409, "appointment_has_live_ticket");
        // Its resource holds go with it, in the same transaction, so none is left without its appointment.
        releaseResourceBookings(db_, {id});
        if (!isOnlineBooking(*appt)) {
            db_.appointmentServices().deleteWhere(db::Where("appointment_id = ?", {id}));
            // The guests' customer ids are gathered before the guest rows go, since those rows are
            // what names them. The appointment's own customer joins the list later unless already
            // there as a guest, so each customer is looked at once.
            std::vector<std::int64_t> customers;
            for (const auto& g : db_.appointmentGuests().select(db::Where("appointment_id = ?", {id}), "ORDER BY id"))
                if (std::find(customers.begin(), customers.end(), g.customerId) == customers.end())
                    customers.push_back(g.customerId);
            db_.appointmentGuests().deleteWhere(db::Where("appointment_id = ?", {id}));
            db_.appointments().deleteWhere(db::Where("id = ?", {id}));
            closePendingReschedules({id}, "cancelled");
            if (std::find(customers.begin(), customers.end(), appt->customerId) == customers.end())
                customers.push_back(appt->customerId);
            // Comes after the line, guest and appointment rows are deleted, so that this visit no
            // longer counts as a use of the customer.
            for (const std::int64_t customerId : customers)
                db::retireIfUnusedPlaceholder(db_, customerId);
            writeAuditLog(db_, "delete", std::nullopt, ordered_json::object(), deletedAppointmentSummary(*appt), id,
                          "appointment", nowInstant().msSinceEpoch(), device);
            // Leaves the lambda, not remove(): the transaction ends normally and the ok reply
            // below is still sent.
            return;
        }
        // An online booking stays on record as cancelled; a held deposit is refunded in full.
        db::AppointmentsCompanion change;
        change.status = std::string("cancelled");
        // There is no body to name an amount, hence the null; appt still holds the status from
        // before the cancel, which the decision needs.
        if (const auto refund = depositRefund(*appt, std::string("cancelled"), nullptr))
            change.depositRefundCents = *refund;
        db::writeBumpingVersion(db_.appointments(), change, db::Where("id = ?", {id}));
        placeholdersFollowStatus({*appt}, "cancelled");
        closePendingReschedules({id}, "cancelled");
        // Logged as a "delete" like the branch above, but with the new status added, because here
        // a row remains that carries it.
        writeAuditLog(db_, "delete", std::nullopt, ordered_json{{"status", "cancelled"}}, deletedAppointmentSummary(*appt),
                      id, "appointment", nowInstant().msSinceEpoch(), device);
    });
    return HttpResponse::json(200, ordered_json{{"ok", true}});
}

// Applies an ending status, a cancel reason or both to one appointment or to part of its series.
// An appointment without a series, or a scope other than "this_and_following" and "all", changes
// the one row only.
HttpResponse AppointmentStatusRoutes::seriesScope(HttpRequest& q) {
    const std::int64_t id = pathId(q);
    const JsonBody body = JsonBody::parseObject(q.body);
    const std::string scope = body.requiredText("scope");
    std::optional<std::string> status, cancelReason;
    if (const auto updates = body.optionalObject("updates")) {
        status = updates->optionalText("status");
        cancelReason = updates->optionalText("cancelReason");
    }
    const auto appt = findAppointment(id);
    if (!appt)
        return HttpResponse::json(404, ordered_json::object());
    // Tested before isEndingStatus, which would otherwise answer a revive with the general
    // "unsupported_status" instead of this 409.
    if (status == "scheduled")
        return HttpResponse::json(409, ordered_json{{"error", "use_update_endpoint_to_revive"}});
    if (status && !isEndingStatus(*status))
        throw HttpError(400, "unsupported_status", {{"field", "updates.status"}});

    // The single row is taken whatever its status. The two series conditions take scheduled rows
    // only, so visits that are checked in or already ended stay as they are, even when the request
    // names one of them by id.
    db::Where targets("id = ?", {id});
    if (appt->seriesId && scope == "this_and_following")
        targets = db::Where("series_id = ? AND COALESCE(occurrence_index, 0) >= ? AND status = 'scheduled'",
                            {*appt->seriesId, appt->occurrenceIndex.value_or(0)});
    else if (appt->seriesId && scope == "all")
        targets = db::Where("series_id = ? AND status = 'scheduled'", {*appt->seriesId});

    db_.transaction([&] {
        // Read before the update, because the refund and placeholder steps below need the old
        // status and deposit of each row. No match is no error: the reply is still 200, and the
        // return keeps an empty id list from reaching apptPlaceholders.
        const auto rows = db_.appointments().select(targets, "ORDER BY id");
        if (rows.empty())
            return;
        std::vector<std::int64_t> ids;
        for (const auto& r : rows)
            ids.push_back(r.id);
        // The writes go by id, not by `targets`: the series conditions ask for status 'scheduled'
        // and would stop matching once the new status is written.
        const db::Where byId("id IN " + apptPlaceholders(ids.size()), apptBinds(ids));
        db::AppointmentsCompanion change;
        if (status)
            change.status = *status;
        if (cancelReason)
            change.cancelReason = *cancelReason;
        db::writeBumpingVersion(db_.appointments(), change, byId);
        // The refund can differ from row to row, so it cannot be part of the shared update. A row
        // with a refund goes through writeBumpingVersion twice; with no status depositRefund
        // returns nullopt and the loop writes nothing.
        for (const auto& r : rows) {
            if (const auto refund = depositRefund(r, status, nullptr)) {
                db::AppointmentsCompanion deposit;
                deposit.depositRefundCents = *refund;
                db::writeBumpingVersion(db_.appointments(), deposit, db::Where("id = ?", {r.id}));
            }
        }
        if (status) {
            placeholdersFollowStatus(rows, *status);
            closePendingReschedules(ids, *status);
            if (freesItsSlots(*status))
                releaseResourceBookings(db_, ids);
        }
    });
    return HttpResponse::json(200, ordered_json::object());
}

// Returns nullopt when the move went through and the refusal's code when it was turned down. Other
// failures, such as a missing appointment, reach the caller as exceptions.
std::optional<std::string> AppointmentMerchantOperations::moveStatusForMerchant(std::int64_t appointmentId, const std::string& status,
                                                                     const std::string& deviceId,
                                                                     std::optional<std::string> cancelReason,
                                                                     std::optional<std::int64_t> depositRefundCents) {
    // The try stands outside the transaction, so a refusal leaves the transaction as an exception
    // before it becomes a return value. Caught inside, it would let the transaction end as if all
    // had gone well.
    try {
        db_.transaction([&] {
            const auto before = findAppointment(appointmentId);
            if (!before)
                throw std::runtime_error("the appointment of a merchant status move does not exist");
            // The desk's default refund does not apply to the cloud's moves: a deposit still held
            // needs the refund named.
            if (!depositRefundCents) {
                // A default json value is null, so the rules are asked as if the key had been sent
                // as null rather than left out. Should they call that invalid, the move is refused
                // before anything is written.
                const json unnamed;
                if (booking::depositRefundDecision(before->depositAmountCents, before->depositStatus, status,
                                                   before->status, &unnamed)
                        .kind == booking::DepositRefundDecision::Kind::invalid)
                    throw AppointmentRefusal(400, "invalid_deposit_refund");
            }
            // Builds the body a PATCH would send, so the status check, refund decision and
            // follow-up steps of writeStatusMove serve both ways in. Values not given stay absent,
            // which leaves their columns alone.
            json body{{"status", status}};
            if (depositRefundCents)
                body["depositRefundCents"] = *depositRefundCents;
            if (cancelReason)
                body["cancelReason"] = *cancelReason;
            writeStatusMove(appointmentId, JsonBody(std::move(body)), deviceId);
            freeSlotsOf(*before);
        });
    } catch (const AppointmentRefusal& refusal) {
        return refusal.code();
    } catch (const HttpError& refusal) {
        // Only a 400, such as "unsupported_status", becomes a returned code; the 404 of
        // writeStatusMove is thrown on.
        if (refusal.status() == 400)
            return refusal.code();
        throw;
    }
    return std::nullopt;
}

} // namespace glimmerpad::network

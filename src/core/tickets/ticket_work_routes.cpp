// The work on an open ticket: starting and completing service lines, notes, taking lines off and
// the staff of lines.

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/appointment_guests_table.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/ticket_gift_cards_table.h"
#include "core/database/tables/ticket_packages_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/ticket_vouchers_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/database/tables/tip_allocations_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/sales/commission_reversal.h"
#include "core/network/server/request_values.h"
#include "core/staff/staff_records.h"
#include "core/tickets/ticket_edit_support.h"
#include "core/tickets/ticket_editing.h"
#include "core/pricing/commission_calc.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/vouchers_table.h"
#include "core/pricing/tip_allocation.h"
#include "core/staff/staff_auto_assignment.h"
#include "core/utils/commission_resolve.h"

#include <cmath>

#include <set>

namespace glimmerpad::network {

using namespace ticket_edit;

namespace {

// The service line a start or completion names must be a line of the path's ticket.
HttpResponse ticketWorkWrongTicket() {
    return HttpResponse::json(400, ordered_json{{"error", "wrong_ticket"}});
}


// True when no ticket of the booking is waiting or in service. A ticket that is ready counts as
// done here, even though it has not been paid yet.
bool ticketWorkAppointmentDone(db::AppDatabase& db, std::int64_t appointmentId) {
    return db
        .select("SELECT 1 FROM tickets WHERE appointment_id = ? AND status IN ('waiting', 'in_service') LIMIT 1",
                {appointmentId})
        .empty();
}

void ticketWorkAuditRemoval(db::AppDatabase& db, const std::string& action, std::int64_t actor,
                            const ordered_json& details, std::int64_t ticketId, const QDateTime& at) {
    // The details describe what was taken away, so they are logged as the old state, with an empty
    // object as the new one.
    writeAuditLog(db, action, actor, ordered_json::object(), details, ticketId, "ticket", at.toMSecsSinceEpoch());
}

// The guest indexes of each appointment that have a live ticket of their own.
std::map<std::int64_t, std::set<std::int64_t>>
ticketWorkSplitGuestIndexes(db::AppDatabase& db, const std::vector<std::int64_t>& appointmentIds) {
    std::map<std::int64_t, std::set<std::int64_t>> out;
    // Returns before an IN condition would be built from no ids.
    if (appointmentIds.empty())
        return out;
    const db::Where where = idIn("appointment_id", appointmentIds) &&
                            db::Where("guest_index IS NOT NULL AND status NOT IN ('voided', 'merged')");
    // Both dereferences are covered by the condition: a row with a null appointment does not match
    // the id list, and null guest indexes are excluded. An appointment without split tickets gets
    // no entry in the map.
    for (const auto& t : db.tickets().select(where))
        out[*t.appointmentId].insert(*t.guestIndex);
    return out;
}

// A party guest whose last line left every live ticket of the booking leaves the booking too; the
// booking's own customer and a guest with a split ticket of their own keep their place.
std::optional<std::int64_t> ticketWorkRemoveGuestWithNoLines(db::AppDatabase& db, std::int64_t ticketId,
                                                             std::optional<std::int64_t> customerId,
                                                             const QDateTime& now) {
    // Must be called after the line has been deleted, since it decides by counting the lines that
    // remain. It returns the guest index it removed, or nothing if the guest stays, and callers
    // add that index to their audit entry.
    if (!customerId)
        return std::nullopt;
    const auto ticket = db.tickets().selectOne(db::Where("id = ?", {ticketId}));
    // Only the shared party ticket qualifies. A ticket without a booking, one split off for a
    // single guest, or a closed one leaves the guest list alone.
    if (!ticket || !ticket->appointmentId || ticket->guestIndex || !isEditableTicket(*ticket))
        return std::nullopt;
    const std::int64_t appointmentId = *ticket->appointmentId;
    const auto appointment = db.appointments().selectOne(db::Where("id = ?", {appointmentId}));
    if (!appointment || appointment->customerId == *customerId)
        return std::nullopt;
    const auto guest = db.appointmentGuests().selectOne(
        db::Where("appointment_id = ? AND customer_id = ? AND removed_at IS NULL AND guest_index >= 1",
                  {appointmentId, *customerId}),
        "LIMIT 1");
    if (!guest)
        return std::nullopt;
    // The index operator creates an empty set when the booking has no split tickets, so contains
    // simply answers false.
    if (ticketWorkSplitGuestIndexes(db, {appointmentId})[appointmentId].contains(guest->guestIndex))
        return std::nullopt;
    // Counts service and package lines stamped with this customer across the booking's tickets,
    // leaving out voided and merged ones. One service left on another live ticket gives 1 and
    // keeps the guest. Products and gift cards do not hold a guest in the booking.
    const auto n = db.selectValue(
        "SELECT (SELECT COUNT(*) FROM ticket_services s JOIN tickets t ON t.id = s.ticket_id WHERE t.appointment_id = "
        "? "
        "AND t.status NOT IN (?, ?) AND s.customer_id = ?) + (SELECT COUNT(*) FROM ticket_packages p JOIN tickets t ON "
        "t.id = p.ticket_id WHERE t.appointment_id = ? AND t.status NOT IN (?, ?) AND p.customer_id = ?) AS n",
        {appointmentId, std::string("voided"), std::string("merged"), *customerId, appointmentId, std::string("voided"),
         std::string("merged"), *customerId});
    if (std::get<std::int64_t>(*n) != 0)
        return std::nullopt;
    // The services booked for this guest go with them, otherwise the booking would still plan work
    // for someone who has left.
    db.execute("DELETE FROM appointment_services WHERE appointment_id = ? AND guest_index = ?",
               {appointmentId, guest->guestIndex});
    db::bumpAppointmentVersion(db, {appointmentId});
    db::AppointmentGuestsCompanion removed;
    // The guest row is kept and only marked as removed. The lookups in this code filter on
    // removed_at, so the guest no longer turns up there.
    removed.removedAt = toDbTime(now);
    db.appointmentGuests().update(removed, db::Where("id = ?", {guest->id}));
    return guest->guestIndex;
}

} // namespace

void TicketEditRoutes::mountWorkRoutes(Router& r) {
    const auto edit = Permission::editOrderItems;
    // Starting and completing a line are mounted without the edit permission that the other
    // handlers here ask for.
    r.patch("/api/tickets/<id>/start-service", idempotent(&TicketEditRoutes::startService, std::nullopt, true));
    r.patch("/api/tickets/<id>/complete-service", idempotent(&TicketEditRoutes::completeService, std::nullopt, true));
    r.patch("/api/tickets/<id>/reassign-staff", idempotent(&TicketEditRoutes::reassignStaff, edit, true));
    // The routes mounted with direct name no permission here; their handlers check it themselves.
    r.patch("/api/tickets/<id>/notes", direct(&TicketEditRoutes::editNotes));
    r.patch("/api/tickets/<id>/products/<lineId>/seller", direct(&TicketEditRoutes::reassignProductStaff));
    r.del("/api/tickets/<id>/services/<lineId>", direct(&TicketEditRoutes::removeService));
    r.del("/api/tickets/<id>/products/<lineId>", direct(&TicketEditRoutes::removeProduct));
    r.del("/api/tickets/<id>/packages/<lineId>", direct(&TicketEditRoutes::removePackage));
    r.del("/api/tickets/<id>/gift-cards/<lineId>", direct(&TicketEditRoutes::removeGiftCard));
    r.del("/api/tickets/<id>/vouchers/<lineId>", direct(&TicketEditRoutes::removeVoucher));
}

// ---- start and completion --------------------------------------------------------------------

HttpResponse TicketEditRoutes::startService(HttpRequest& q) {
    // Starts one pending line, optionally with a given staff member, and gives it a resource if
    // one is free. Start, staff and resource are written in one transaction, so a failed start
    // leaves the line as it was.
    const std::int64_t ticketId = pathId(q, 0);
    if (auto missing = missingTicketReply(ticketId))
        return *missing;
    const JsonBody body = JsonBody::parseObject(q.body);
    const std::int64_t lineId = body.requiredId("ticketServiceId");
    const auto staffId = body.optionalId("staffId");
    const auto line = db_.ticketServices().selectOne(db::Where("id = ?", {lineId}));
    if (!line || line->ticketId != ticketId)
        return ticketWorkWrongTicket();
    // Only a pending line starts: a line in service keeps its start, a completed one its times.
    if (line->status == "completed")
        throw HttpError(409, "line_completed");
    // Answers ok without writing, so a repeated start does not move the start time.
    if (line->status == "in_service")
        return ticketEditOk();
    const QDateTime at = now();
    try {
        db_.transaction([&] {
            requireNoEgiftLock(db_, ticketId);
            staff::startServiceLine(db_, staffId, lineId, at);
            // Read again because the start may have changed the line, and the copy from before the
            // transaction would not show that.
            const auto started = *db_.ticketServices().selectOne(db::Where("id = ?", {lineId}));
            const auto free =
                autoAssignResource(db_, started.serviceId, started.resourceId ? std::optional(lineId) : std::nullopt);
            if (free && free->id != started.resourceId.value_or(-1)) {
                db::TicketServicesCompanion update;
                update.resourceId = free->id;
                update.resourceName = free->name;
                db_.ticketServices().update(update, db::Where("id = ?", {lineId}));
            }
        });
    } catch (const staff::NoStaffAssignedException&) {
        // The exception has already left the transaction, so the start is undone before the client
        // gets the conflict.
        throw HttpError(409, "no_staff_assigned");
    }
    return ticketEditOk();
}

// Completes one line and lets the result travel upwards: the last line makes the ticket ready, and
// the last working ticket completes the booking. All three levels change in one transaction.
HttpResponse TicketEditRoutes::completeService(HttpRequest& q) {
    const std::int64_t ticketId = pathId(q, 0);
    if (auto missing = missingTicketReply(ticketId))
        return *missing;
    const JsonBody body = JsonBody::parseObject(q.body);
    const std::int64_t lineId = body.requiredId("ticketServiceId");
    const QDateTime at = now();
    // The result only says whether the line belongs to another ticket or does not exist. A line
    // that was already completed gives false as well and is answered with ok.
    const bool wrong = db_.transaction([&] {
        const auto line = db_.ticketServices().selectOne(db::Where("id = ?", {lineId}));
        if (!line || line->ticketId != ticketId)
            return true;
        requireNoEgiftLock(db_, ticketId);
        db::TicketServicesCompanion done;
        done.status = std::string("completed");
        done.completedAt = toDbTime(at);
        // The status condition makes a repeat harmless: a completed line matches no row, keeps its
        // first completion time, and the ticket and booking are not touched again.
        if (db_.ticketServices().update(done, db::Where("id = ? AND ticket_id = ? AND status IN ('pending', "
                                                        "'in_service')",
                                                        {lineId, ticketId})) == 0)
            return false;
        // Looks for one line that is not completed. With three lines of which two are done it
        // finds the third, and the ticket keeps its status.
        if (db_.select("SELECT 1 FROM ticket_services WHERE ticket_id = ? AND status <> 'completed' LIMIT 1",
                       {ticketId})
                .empty()) {
            db::TicketsCompanion ready;
            ready.status = std::string("ready");
            ready.updatedAt = toDbTime(at);
            db_.tickets().update(ready, db::Where("id = ?", {ticketId}));
        }
        // This must follow the update to ready. The booking check looks for tickets that are
        // waiting or in service, and this one would still be found as such if it were asked first.
        const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
        if (ticket && ticket->appointmentId && ticketWorkAppointmentDone(db_, *ticket->appointmentId)) {
            db::AppointmentsCompanion completed;
            completed.status = std::string("completed");
            // Marks the appointment as changed since its last upload.
            completed.syncedToCloud = false;
            // The completed visit keeps its resources on record (see completeTicketAppointment).
            db::writeBumpingVersion(db_.appointments(), completed,
                                    db::Where("id = ? AND status = 'checked_in'", {*ticket->appointmentId}));
        }
        return false;
    });
    return wrong ? ticketWorkWrongTicket() : ticketEditOk();
}

HttpResponse TicketEditRoutes::editNotes(HttpRequest& q) {
    const std::int64_t actor = requirePermission(q, Permission::editOrderItems, tokens_);
    const std::int64_t ticketId = pathId(q, 0);
    const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!ticket)
        return ticketEditNotFound();
    // Notes can still be changed on a completed ticket, although its lines cannot be edited any
    // more. Other closed states are refused.
    if (!isEditableTicket(*ticket) && ticket->status != "completed")
        throw HttpError(409, "ticket_closed");
    const JsonBody body = JsonBody::parseObject(q.body);
    const auto notes = body.optionalText("notes");
    // Unchanged notes, including none on both sides, are answered without a write, so the version
    // does not rise for nothing.
    if (notes == ticket->notes)
        return ticketEditOk();
    const QDateTime at = now();
    db_.transaction([&] {
        db::TicketsCompanion update;
        // A request without notes clears the column by writing null explicitly.
        update.notes = notes ? db::Value<std::string>(*notes) : db::Value<std::string>::null();
        update.version = ticket->version + 1;
        update.updatedAt = toDbTime(at);
        update.syncedToCloud = false;
        db_.tickets().update(update, db::Where("id = ?", {ticketId}));
        // Only edits made after completion are logged, with the new text first and the old one
        // second. Changes on an open ticket leave no audit entry.
        if (ticket->status == "completed") {
            const auto text = [](const std::optional<std::string>& v) { return v ? ordered_json(*v) : ordered_json(); };
            writeAuditLog(db_, "edit_notes", actor, {{"notes", text(notes)}}, {{"notes", text(ticket->notes)}},
                          ticketId, "ticket", at.toMSecsSinceEpoch());
        }
    });
    return ticketEditOk();
}

// ---- removals --------------------------------------------------------------------------------

HttpResponse TicketEditRoutes::removeService(HttpRequest& q) {
    // Removes a service line with everything that hangs on it: redeemed voucher value, staff
    // assignments, add-on links and possibly the guest's place in the booking. It has its own code
    // instead of using removeLineWith because it must also report voucher refusals and refresh the
    // work status.
    const std::int64_t actor = requirePermission(q, Permission::editOrderItems, tokens_);
    const std::int64_t ticketId = pathId(q, 0);
    const std::int64_t lineId = pathId(q, 1);
    if (auto missing = missingTicketReply(ticketId))
        return *missing;
    const QDateTime at = now();
    try {
        // Refusals are returned from the lambda before anything has been written, so the
        // transaction may end normally. An empty result means that the removal went through.
        const std::optional<HttpResponse> refused = db_.transaction([&]() -> std::optional<HttpResponse> {
            const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
            if (!ticket || !isEditableTicket(*ticket))
                return HttpError(409, "ticket_closed").toResponse();
            requireNoEgiftLock(db_, ticketId);
            const auto line = db_.ticketServices().selectOne(db::Where("id = ?", {lineId}));
            // Only a line that exists on another ticket is refused. A line already gone passes
            // through, the statements below find nothing to remove, and the request still ends
            // with ok.
            if (line && line->ticketId != ticketId)
                return ticketWorkWrongTicket();
            // A line paid from a voucher gives that value back first, while the line row still
            // exists. The open session is fetched only in this case, so an ordinary removal does
            // not open one.
            if (line && voucherDrawnOnLine(db_, lineId)) {
                const std::int64_t sessionId = services_.ensureOpenSession(db_, at);
                services_.vouchers->restoreRedeemedLine(db_, actor, at, sessionId, ticketId, lineId);
            }
            // The assignments refer to the line by id and go before it, so no assignment is left
            // pointing at a missing line.
            db_.staffAssignments().deleteWhere(db::Where("ticket_service_id = ?", {lineId}));
            db_.ticketServices().deleteWhere(db::Where("id = ?", {lineId}));
            // Add-ons of the removed line stay on the ticket as lines in their own right; only
            // their link to the missing line is cleared.
            db_.execute(
                "UPDATE ticket_services SET add_on_of_line_id = NULL WHERE ticket_id = ? AND add_on_of_line_id = ?",
                {ticketId, lineId});
            if (line) {
                // Runs after the deletion, because it counts what the guest still has. The
                // customer comes from the copy of the line read before it was deleted.
                const auto removedGuest = ticketWorkRemoveGuestWithNoLines(db_, ticketId, line->customerId, at);
                ordered_json before{{"ticketServiceId", lineId},
                                    {"serviceId", line->serviceId},
                                    {"serviceName", line->serviceName},
                                    {"price", line->price}};
                if (removedGuest)
                    before["removedGuestIndex"] = *removedGuest;
                ticketWorkAuditRemoval(db_, "remove_service", actor, before, ticketId, at);
            }
            return std::nullopt;
        });
        if (refused)
            return *refused;
    } catch (const VoucherRefusal& refusal) {
        // The voucher code refuses by throwing, which takes back the whole removal, including what
        // had already been deleted.
        return ticketEditVoucherReply(refusal, std::nullopt);
    }
    // With one line fewer the remaining ones may all be completed, so the work status is refreshed
    // after the removal.
    refreshTicketWorkStatus(db_, ticketId, now());
    return ticketEditOk();
}

// The frame shared by removals of products, packages and gift cards: permission, lookup of the
// ticket, one transaction and the audit entry. The callback deletes the line and returns its old
// values for the audit, or nothing if the line was not there. Since the callback runs inside the
// transaction, a failure in its side effects also brings the line back.
HttpResponse TicketEditRoutes::removeLineWith(HttpRequest& q, const char* action, const LineRemoval& remove) {
    const std::int64_t actor = requirePermission(q, Permission::editOrderItems, tokens_);
    const std::int64_t ticketId = pathId(q, 0);
    const std::int64_t lineId = pathId(q, 1);
    if (auto missing = missingTicketReply(ticketId))
        return *missing;
    const QDateTime at = now();
    db_.transaction([&] {
        requireNoEgiftLock(db_, ticketId);
        // A line already gone is no failure: a retried removal answers ok and writes nothing.
        if (const auto details = remove(ticketId, lineId, at))
            ticketWorkAuditRemoval(db_, action, actor, *details, ticketId, at);
    });
    return ticketEditOk();
}

HttpResponse TicketEditRoutes::removeProduct(HttpRequest& q) {
    return removeLineWith(q, "remove_product", [this](std::int64_t ticketId, std::int64_t lineId, const QDateTime& at) {
        // Matched on ticket and line together, so the line id of another ticket is treated as
        // already gone.
        const auto line = db_.ticketProducts().selectOne(db::Where("id = ? AND ticket_id = ?", {lineId, ticketId}));
        // The type is spelled out because the lambda's return type is deduced, and both returns
        // must agree.
        if (!line)
            return std::optional<ordered_json>();
        db_.ticketProducts().deleteWhere(db::Where("id = ?", {lineId}));
        // Puts the quantity of the line back into stock: removing a line of 3 adds 3 to the
        // product. A repeated request returns before this point and does not add it twice.
        adjustStock(db_, line->productId, line->quantity, at);
        return std::optional<ordered_json>(ordered_json{{"ticketProductId", lineId},
                                                        {"productId", line->productId},
                                                        {"productName", line->productName},
                                                        {"price", line->price},
                                                        {"quantity", line->quantity}});
    });
}

HttpResponse TicketEditRoutes::removePackage(HttpRequest& q) {
    return removeLineWith(q, "remove_package", [this](std::int64_t ticketId, std::int64_t lineId, const QDateTime& at) {
        const auto line = db_.ticketPackages().selectOne(db::Where("id = ? AND ticket_id = ?", {lineId, ticketId}));
        if (!line)
            return std::optional<ordered_json>();
        db_.ticketPackages().deleteWhere(db::Where("id = ?", {lineId}));
        // A package line can be the last thing a party guest has on the booking, just like a
        // service, so the same check runs here, after the deletion it depends on.
        const auto removedGuest = ticketWorkRemoveGuestWithNoLines(db_, ticketId, line->customerId, at);
        ordered_json before{{"ticketPackageId", lineId},
                            {"packageId", line->packageId},
                            {"customerId", line->customerId},
                            {"price", line->price}};
        if (removedGuest)
            before["removedGuestIndex"] = *removedGuest;
        return std::optional<ordered_json>(std::move(before));
    });
}

HttpResponse TicketEditRoutes::removeGiftCard(HttpRequest& q) {
    return removeLineWith(q, "remove_gift_card", [this](std::int64_t ticketId, std::int64_t lineId, const QDateTime&) {
        const auto line = db_.ticketGiftCards().selectOne(db::Where("id = ? AND ticket_id = ?", {lineId, ticketId}));
        if (!line)
            return std::optional<ordered_json>();
        // Only the line on the ticket goes. Its code and amount are kept in the audit entry, as
        // the row that held them no longer exists.
        db_.ticketGiftCards().deleteWhere(db::Where("id = ?", {lineId}));
        return std::optional<ordered_json>(
            ordered_json{{"ticketGiftCardId", lineId}, {"code", line->code}, {"amount", line->amount}});
    });
}

HttpResponse TicketEditRoutes::removeVoucher(HttpRequest& q) {
    // Handled apart from removeLineWith because it also requires an editable ticket, checked
    // inside the same transaction as the deletion.
    const std::int64_t actor = requirePermission(q, Permission::editOrderItems, tokens_);
    const std::int64_t ticketId = pathId(q, 0);
    const std::int64_t lineId = pathId(q, 1);
    if (auto missing = missingTicketReply(ticketId))
        return *missing;
    const QDateTime at = now();
    // The flag means that the ticket was closed. It is turned into an error only after the
    // transaction, in which nothing was written in that case.
    const bool closed = db_.transaction([&] {
        const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
        if (!ticket || !isEditableTicket(*ticket))
            return true;
        requireNoEgiftLock(db_, ticketId);
        const auto line = db_.ticketVouchers().selectOne(db::Where("id = ? AND ticket_id = ?", {lineId, ticketId}));
        // A line already gone, or one on another ticket, is answered with ok and leaves no audit
        // entry.
        if (!line)
            return false;
        db_.ticketVouchers().deleteWhere(db::Where("id = ?", {lineId}));
        ticketWorkAuditRemoval(
            db_, "remove_voucher", actor,
            {{"ticketVoucherId", lineId}, {"packageId", line->packageId}, {"code", line->code}, {"price", line->price}},
            ticketId, at);
        return false;
    });
    if (closed)
        throw HttpError(409, "ticket_closed");
    return ticketEditOk();
}

// ---- staff on lines --------------------------------------------------------------------------

HttpResponse TicketEditRoutes::reassignStaff(HttpRequest& q) {
    // Replaces all staff on a service line with one person. On an open ticket that is only a new
    // assignment; on a completed one the commission is written again, the tip is redistributed
    // where needed, and the change is logged.
    const std::int64_t actor = requirePermission(q, Permission::editOrderItems, tokens_);
    const std::int64_t ticketId = pathId(q, 0);
    const JsonBody body = JsonBody::parseObject(q.body);
    const std::int64_t lineId = body.requiredId("ticketServiceId");
    const std::int64_t staffId = body.requiredId("staffId");
    // The ticket and the line are looked up first: the staff of another ticket's line, or of a
    // voided or merged ticket, never changes here.
    const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!ticket)
        return ticketEditNotFound();
    if (ticket->status == "voided" || ticket->status == "merged")
        throw HttpError(409, "ticket_closed");
    const auto line = db_.ticketServices().selectOne(db::Where("id = ?", {lineId}));
    if (!line)
        return ticketEditNotFound();
    if (line->ticketId != ticketId)
        return ticketWorkWrongTicket();
    // An inactive staff member is treated like an unknown one, so nobody who is no longer active
    // can be put on a line.
    const auto newStaff = db_.staff().selectOne(db::Where("id = ? AND is_active = 1", {staffId}));
    if (!newStaff)
        throw HttpError(400, "invalid_staff");
    const bool completed = ticket->status == "completed";
    // Read before the transaction deletes these rows, because the new commission takes its base
    // from them and the audit needs the earlier staff member. The order by id makes front() the
    // oldest assignment.
    const auto previous = db_.staffAssignments().select(db::Where("ticket_service_id = ?", {lineId}), "ORDER BY id");
    const std::optional<std::int64_t> previousStaff =
        previous.empty() ? std::nullopt : std::optional(previous.front().staffId);
    const QDateTime at = now();

    db_.transaction([&] {
        requireNoEgiftLock(db_, ticketId);
        db_.staffAssignments().deleteWhere(db::Where("ticket_service_id = ?", {lineId}));
        if (!completed) {
            // Full share and no commission values: on an open ticket the price and discounts can
            // still change.
            db_.staffAssignments().insert(db::StaffAssignmentsCompanion::insert(lineId, staffId, 1.0));
            return;
        }
        // Has to come before the tip is settled, since settling reads the new assignment to weigh
        // each person's revenue.
        insertSettledAssignment(*line, *newStaff, previous);
        // A line that had no staff before also counts as a change, because an empty optional
        // differs from any id. Without a tip, or with the same person again, there is nothing to
        // redistribute.
        if (ticket->tip.isPositive() && previousStaff != staffId)
            settleTipAfterReassign(*ticket, at);
        // Builds the same shape for the new and the old side. The id and the name are null when
        // there was no staff member, and the name alone is null when the staff row no longer
        // exists.
        const auto staffJson = [&](const std::optional<std::int64_t>& id) {
            ordered_json name;
            if (id)
                if (const auto row = db_.staff().selectOne(db::Where("id = ?", {*id})))
                    name = row->name;
            return ordered_json{{"ticketServiceId", lineId},
                                {"serviceName", line->serviceName},
                                {"staffId", id ? ordered_json(*id) : ordered_json()},
                                {"staffName", name}};
        };
        writeAuditLog(db_, "reassign_staff", actor, staffJson(staffId), staffJson(previousStaff), ticketId, "ticket",
                      at.toMSecsSinceEpoch());
    });
    return ticketEditOk();
}

// Sets who sold a product line, which is one of the inputs when a tip is weighed by revenue.
HttpResponse TicketEditRoutes::reassignProductStaff(HttpRequest& q) {
    requirePermission(q, Permission::editOrderItems, tokens_);
    const std::int64_t ticketId = pathId(q, 0);
    const std::int64_t lineId = pathId(q, 1);
    const JsonBody body = JsonBody::parseObject(q.body);
    const auto staffId = body.optionalId("staffId");
    if (auto missing = missingTicketReply(ticketId))
        return *missing;
    if (!db_.ticketProducts().selectOne(db::Where("id = ? AND ticket_id = ?", {lineId, ticketId})))
        return ticketEditNotFound();
    db_.transaction([&] {
        requireNoEgiftLock(db_, ticketId);
        db::TicketProductsCompanion update;
        // Leaving out staffId clears the seller by writing null; the field is not left as it was.
        update.sellerStaffId = staffId ? db::Value<std::int64_t>(*staffId) : db::Value<std::int64_t>::null();
        db_.ticketProducts().update(update, db::Where("id = ?", {lineId}));
    });
    return ticketEditOk();
}

// ---- settled lines ---------------------------------------------------------------------------

namespace {

// SQLite values carry their own type, so a ratio can arrive as the integer 1 as well as the real
// 1.0, and both are accepted. Null or text gives nothing, which the caller turns into 0.
std::optional<double> ticketWorkRealOf(const db::SqlValue& v) {
    if (std::holds_alternative<double>(v))
        return std::get<double>(v);
    if (std::holds_alternative<std::int64_t>(v))
        return static_cast<double>(std::get<std::int64_t>(v));
    return std::nullopt;
}

// Null or another type counts as 0, so such a row adds no revenue to the weighing.
std::int64_t ticketWorkIntOf(const db::SqlValue& v) {
    return std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v) : 0;
}

// The value a redeemed line's commission is figured on: the package session's or the certificate's
// redemption value; none for a line paid in money, or when the package or certificate is gone.
std::optional<Money> ticketWorkRedeemedCommissionBase(db::AppDatabase& db, const db::TicketService& line) {
    // The package is asked first, and the voucher only matters for a line without one. If the
    // package is missing, the answer is none and the voucher is not tried.
    if (line.customerPackageId) {
        const auto card = db.customerPackages().selectOne(db::Where("id = ?", {*line.customerPackageId}));
        return card ? card->redemptionBase : std::nullopt;
    }
    if (line.voucherId) {
        const auto voucher = db.vouchers().selectOne(db::Where("id = ?", {*line.voucherId}));
        if (!voucher)
            return std::nullopt;
        // A voucher without a redemption value of its own falls back to its price.
        return voucher->redemptionBase.value_or(voucher->price);
    }
    return std::nullopt;
}

} // namespace

// Writes the assignment of a completed line with its commission worked out at once. The previous
// assignments are passed in because the caller has already deleted them. Rate, type and flat
// amount come from the current settings of store, service and staff member, while the base is
// carried over from the earlier assignment where there was one.
void TicketEditRoutes::insertSettledAssignment(const db::TicketService& line, const db::StaffData& staffRow,
                                               const std::vector<db::StaffAssignment>& previous) {
    const QString mode = QString::fromStdString(db::readStoreSettings(db_).commissionMode);
    const auto service = db_.services().selectOne(db::Where("id = ?", {line.serviceId}));
    // If the service no longer exists, its settings go in as absent and its rate as 0, so the line
    // can still be resolved.
    const auto resolved = utils::resolveLineCommission(
        mode, service ? service->commissionFlat : std::nullopt,
        service ? std::optional(QString::fromStdString(service->commissionType)) : std::nullopt,
        staffRow.commissionFlat, QString::fromStdString(staffRow.commissionType),
        service ? service->defaultCommissionRate : 0.0, staffRow.defaultCommissionRate);
    const std::string type = resolved.type.toStdString();
    // Asked only when the line had no assignment before. Such a line must not start earning after
    // its refund, so its commission becomes zero below.
    const bool refunded = previous.empty() && serviceLineWasRefunded(db_, line.ticketId, line.id);
    std::optional<Money> base;
    // An earlier assignment wins even if its base is empty, so changing the staff does not change
    // the value that the commission is figured on. The base is looked up anew only for a line that
    // had no staff.
    if (!refunded)
        base = previous.empty() ? ticketWorkRedeemedCommissionBase(db_, line) : previous.front().commissionBase;
    // A commission written under the old formula stays as it was once the ticket has been refunded.
    const bool keepOldFormula = keepsOldFormulaOnReassign(db_, previous, line.ticketId, line.id);
    const Money flat = type == "flat" ? Money::fromDollarsChecked(resolved.flat) : Money();
    std::optional<Money> amount;
    // Zero and no value are different here: a refunded line stores a definite zero, while a line
    // kept on the old formula leaves the amount empty and stores null.
    if (refunded)
        amount = Money();
    else if (!keepOldFormula)
        amount = pricing::earnedServiceCommission(base, type, line.commissionDiscount.value_or(Money()), flat,
                                                  line.price, resolved.rate, 1.0);
    auto row = db::StaffAssignmentsCompanion::insert(line.id, staffRow.id, 1.0);
    row.commissionRate = resolved.rate;
    row.commissionType = type;
    // The flat amount is stored only for the flat type, so a row of another type does not show a
    // zero that could be read as an agreed amount.
    row.commissionFlat = type == "flat" ? db::Value<Money>(flat) : db::Value<Money>::null();
    row.commissionBase = db::Value<Money>(base);
    row.commissionAmount = db::Value<Money>(amount);
    db_.staffAssignments().insert(row);
}

void TicketEditRoutes::settleTipAfterReassign(const db::Ticket& ticket, const QDateTime& at) {
    // Each row read as a money column reads, then summed in cents: a sum in SQL would add dollars.
    std::map<std::int64_t, Money> current;
    for (const auto& row : db_.tipAllocations().select(db::Where("ticket_id = ?", {ticket.id}), "ORDER BY id"))
        current[row.staffId] += row.amount;

    // The revenue each staff member earned on the ticket: their share of the service lines, and the
    // product, package and certificate lines they sold.
    std::vector<pricing::TipWeightLine> weights;
    for (const auto& row :
         db_.select("SELECT a.staff_id, s.price, a.ratio FROM staff_assignments a JOIN ticket_services "
                    "s ON s.id = a.ticket_service_id WHERE s.ticket_id = ? ORDER BY s.id, a.id",
                    {ticket.id}))
        weights.push_back({std::get<std::int64_t>(row[0]), db::moneyOrZero(row[1]), ticketWorkRealOf(row[2]).value_or(0)});
    // Three queries with the same three columns, so one loop reads them all. Packages and vouchers
    // supply a constant 1 as their quantity, and lines without a seller add no weight.
    for (const char* sql :
         {"SELECT seller_staff_id, price, quantity FROM ticket_products WHERE ticket_id = ? AND "
          "seller_staff_id IS NOT NULL ORDER BY id",
          "SELECT seller_staff_id, price, 1 FROM ticket_packages WHERE ticket_id = ? AND seller_staff_id "
          "IS NOT NULL ORDER BY id",
          "SELECT seller_staff_id, price, 1 FROM ticket_vouchers WHERE ticket_id = ? AND seller_staff_id "
          "IS NOT NULL ORDER BY id"})
        for (const auto& row : db_.select(sql, {ticket.id}))
            weights.push_back(
                {std::get<std::int64_t>(row[0]), db::moneyOrZero(row[1]).times(ticketWorkIntOf(row[2])), 1.0});

    // The target share minus what is already held. With a tip of $10 held by A and all revenue now
    // with B, B gets +10 and A gets -10. Someone who no longer earns on the ticket appears only in
    // the second loop and so loses their whole share.
    std::map<std::int64_t, Money> deltas;
    for (const auto& [staff, amount] :
         pricing::splitTipRevenueWeighted(weights, ticket.tip))
        deltas[staff] += amount;
    for (const auto& [staff, amount] : current)
        deltas[staff] -= amount;
    // Running this again after the rows are written ends here, as the held sums then match the
    // target shares. No session is opened and no row is added in that case.
    if (std::all_of(deltas.begin(), deltas.end(), [](const auto& d) { return d.second.isZero(); }))
        return;
    // The differences are booked in the session that is open now, with the current time, even if
    // the ticket was completed in an earlier one.
    const std::int64_t sessionId = services_.ensureOpenSession(db_, at);
    for (const auto& [staff, delta] : deltas) {
        if (delta.isZero())
            continue;
        db_.tipAllocations().insert(db::TipAllocationsCompanion::insert(
            ticket.id, staff, delta, std::string("reassign"), sessionId, toDbTime(at)));
    }
}

} // namespace glimmerpad::network

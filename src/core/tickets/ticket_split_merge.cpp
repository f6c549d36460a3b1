// Splitting a party ticket into one ticket per guest, and merging tickets into one bill.

#include "core/database/app_database.h"
#include "core/database/tables/appointment_guests_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/ticket_packages_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/request_values.h"
#include "core/staff/staff_records.h"
#include "core/sales/request_readers.h"
#include "core/sales/ticket_vouchers.h"
#include "core/tickets/ticket_edit_support.h"
#include "core/tickets/ticket_editing.h"

#include <QString>

#include <algorithm>
#include <set>

namespace glimmerpad::network {

using namespace ticket_edit;

namespace {

// The body as an object; a body that is no JSON object reads as {} (its members then refused as missing).
JsonBody splitMergeLenientBody(const std::string& text) {
    auto parsed = parseBodyJson(text);
    return JsonBody(parsed && parsed->is_object() ? std::move(*parsed) : nlohmann::json::object());
}


const char* const kSplitMergeDepositMessage =
    "This ticket belongs to a booking with an online deposit and can only be merged with a ticket of the same "
    "booking.";

// A refusal inside a split that must undo the guests already split in the same request.
struct SplitMergeSplitRefused {
    // This becomes the error member of the reply, and the handler in split picks 400 or 409 from
    // it.
    std::string code;
};

// A refusal inside a merge batch: undoes the whole batch and names the ticket at fault.
struct SplitMergeBatchRejected {
    std::string code;
    // Either the target or the source being merged at that moment, depending on which one mergeOne
    // blamed.
    std::int64_t ticketId = 0;
};

// Builds a 409 reply whose error member is the bare code. The ticket id is added only when a
// caller passes one, as mergeFrom does to single out one ticket of a batch. The deposit mismatch
// is the one code that also carries a sentence for people to read.
HttpResponse splitMergeConflict(const std::string& code, std::optional<std::int64_t> ticketId = std::nullopt) {
    ordered_json body{{"error", code}};
    if (ticketId)
        body["ticketId"] = *ticketId;
    if (code == "merge_deposit_appointment_mismatch")
        body["message"] = kSplitMergeDepositMessage;
    return HttpResponse::json(409, body);
}

// True once a discount amount is set or at least one payments row points at the ticket. The query
// looks at the ticket id alone, so a payment counts whatever its other columns say. Both split and
// mergeOne refuse on it, since neither divides nor combines discounts and payments.
bool splitMergeCarriesCheckoutMoney(db::AppDatabase& db, const db::Ticket& ticket) {
    if (ticket.discountAmount)
        return true;
    return !db.select("SELECT 1 FROM payments WHERE ticket_id = ? LIMIT 1", {ticket.id}).empty();
}

// Cuts the add-on link of a line whose main line is no longer on the same ticket. The NOT EXISTS
// test compares the ticket of the add-on with the ticket of the line it points at, so a pair that
// moved together keeps its link. It has to run after the lines have moved, because before that
// each pair still looks intact.
void splitMergeClearStrandedAddOns(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds) {
    std::string placeholders;
    std::vector<db::SqlValue> binds;
    for (auto id : ticketIds) {
        // One placeholder per id, so two ids give "?, ?" and the binds follow in the same order.
        placeholders += placeholders.empty() ? "?" : ", ?";
        binds.emplace_back(id);
    }
    db.execute("UPDATE ticket_services SET add_on_of_line_id = NULL WHERE ticket_id IN (" + placeholders +
                   ") AND add_on_of_line_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM ticket_services m WHERE m.id = "
                   "ticket_services.add_on_of_line_id AND m.ticket_id = ticket_services.ticket_id)",
               binds);
}

void splitMergeAudit(db::AppDatabase& db, const std::string& action, std::int64_t actor, const ordered_json& details,
                     std::int64_t ticketId, const QDateTime& at) {
    // The details go in as the new state and the old state stays an empty object. The removals in
    // the work routes fill these two the other way round.
    writeAuditLog(db, action, actor, details, ordered_json::object(), ticketId, "ticket", at.toMSecsSinceEpoch());
}

bool splitMergeHasVoucherSale(db::AppDatabase& db, std::int64_t ticketId) {
    return ticketHasVoucherLines(db, ticketId);
}

// An absent number is written as JSON null, so the key is present in the audit entry either way.
ordered_json splitMergeOrderNumber(const db::Ticket& t) {
    return t.orderNumber ? ordered_json(*t.orderNumber) : ordered_json(nullptr);
}

} // namespace

void TicketEditRoutes::mountSplitMergeRoutes(Router& r) {
    const auto edit = Permission::editOrderItems;
    // For split and merge the ticket in the path is the one that gives up lines. For merge-from it
    // is the one that receives them.
    r.post("/api/tickets/<id>/split", idempotent(&TicketEditRoutes::split, edit, true));
    r.post("/api/tickets/<id>/merge", idempotent(&TicketEditRoutes::merge, edit, true));
    r.post("/api/tickets/<id>/merge-from", idempotent(&TicketEditRoutes::mergeFrom, edit, true));
}

// ---- split -----------------------------------------------------------------------------------

HttpResponse TicketEditRoutes::split(HttpRequest& q) {
    // Splits one guest, or every guest who can be split, off a party ticket. All guests of a
    // request go through one transaction, so a refusal for one of them takes back those already
    // split. The work status of the tickets is refreshed only after that transaction has ended.
    const std::int64_t actor = requirePermission(q, Permission::editOrderItems, tokens_);
    const std::int64_t sourceId = pathId(q, 0);
    if (splitMergeHasVoucherSale(db_, sourceId))
        return splitMergeConflict("voucher_sale_locked");
    // An unreadable body has no guest index: refused as such below.
    const JsonBody body = splitMergeLenientBody(q.body);
    // Only the text "all" selects the mode that goes through the whole party; other values are
    // read as a single guest index further down.
    const bool all = optionalTextForm(body, "guestIndex") == std::optional<std::string>("all");
    const QDateTime at = now();

    // Filled inside the transaction but declared outside, because the reply needs them afterwards.
    // When the transaction throws, the handlers below leave the method, so ids of tickets that
    // were rolled back are not reported.
    std::vector<std::int64_t> newTickets;
    std::int64_t movedLines = 0;
    std::optional<HttpResponse> refusal;
    try {
        db_.transaction([&] {
            const auto source = db_.tickets().selectOne(db::Where("id = ?", {sourceId}));
            if (!source) {
                // Nothing has been written at this point, so the lambda can simply return, and the
                // reply is sent once the transaction is over.
                refusal = ticketEditNotFound();
                return;
            }
            // Either sign of an earlier merge is enough: the link to the other ticket or the
            // status itself.
            if (source->mergedIntoTicketId || source->status == "merged")
                throw SplitMergeSplitRefused{"already_merged"};
            if (!isEditableTicket(*source))
                throw SplitMergeSplitRefused{"ticket_closed"};
            requireNoEgiftLock(db_, sourceId);
            // A party ticket belongs to an appointment and has no guest index of its own. Tickets
            // created by a split do carry a guest index, so they cannot be split again.
            if (!source->appointmentId || source->guestIndex)
                throw HttpError(400, "ticket_not_party");
            const std::int64_t appointmentId = *source->appointmentId;

            // Null when the guest was split, "skip" when the lenient mode passes over it, else a refusal.
            const auto splitOne = [&](std::int64_t g, bool lenient) -> std::optional<std::string> {
                const auto guest = db_.appointmentGuests().selectOne(
                    db::Where("appointment_id = ? AND guest_index = ? AND removed_at IS NULL", {appointmentId, g}));
                if (!guest)
                    return std::string("invalid_guest");
                // This looks at the source ticket as a whole and not at the guest. In the "all"
                // mode it is not a skip either, so a discount or payment on the party ticket
                // refuses the entire request.
                if (splitMergeCarriesCheckoutMoney(db_, *source))
                    return std::string("ticket_has_checkout_data");
                // A voided or merged ticket does not count, so a guest whose own ticket ended that
                // way can be split again.
                if (!db_.select("SELECT 1 FROM tickets WHERE appointment_id = ? AND guest_index = ? AND status NOT IN "
                                "('voided', 'merged') LIMIT 1",
                                {appointmentId, g})
                         .empty())
                    return std::string(lenient ? "skip" : "guest_already_split");
                const std::int64_t c = guest->customerId;
                // Counts only the lines stamped with this customer, and only services and
                // packages, which are the two kinds moved below. Two services and one package give
                // 3. Products and gift cards stay on the party ticket.
                const auto n = std::get<std::int64_t>(*db_.selectValue(
                    "SELECT (SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ? AND customer_id = ?) + (SELECT "
                    "COUNT(*) FROM ticket_packages WHERE ticket_id = ? AND customer_id = ?) AS n",
                    {sourceId, c, sourceId, c}));
                // Without this check a guest with no lines would get an empty ticket.
                if (n == 0)
                    return std::string(lenient ? "skip" : "invalid_guest");
                // The next number in the session: if the highest is 14, the new ticket gets 15,
                // and the first ticket of a session gets 1. The query runs again for each guest
                // after the previous insert, so two guests split together get 15 and 16. A source
                // without a session leaves the number null.
                std::optional<std::int64_t> orderNumber;
                if (source->sessionId)
                    orderNumber = std::get<std::int64_t>(*db_.selectValue(
                                      "SELECT COALESCE(MAX(order_number), 0) AS m FROM tickets WHERE session_id = ?",
                                      {*source->sessionId})) +
                                  1;
                auto row = db::TicketsCompanion::insert(std::string("waiting"));
                row.createdAt = toDbTime(at);
                row.updatedAt = toDbTime(at);
                row.appointmentId = appointmentId;
                row.orderNumber = orderNumber;
                row.sessionId = source->sessionId;
                row.guestIndex = g;
                const std::int64_t newId = db_.tickets().insert(row);
                newTickets.push_back(newId);
                movedLines += n;
                // Ties the guest to the new ticket, which otherwise would have lines stamped with
                // a customer but no customer link of its own.
                auto link = db::TicketCustomersCompanion::insert(newId);
                link.customerId = c;
                db_.ticketCustomers().insert(link);
                // Both updates select by the source id and the customer stamp, the same condition
                // as the count above, so n is the number of lines that really move.
                db_.execute("UPDATE ticket_services SET ticket_id = ? WHERE ticket_id = ? AND customer_id = ?",
                            {newId, sourceId, c});
                db_.execute("UPDATE ticket_packages SET ticket_id = ?, version = version + 1 WHERE ticket_id = ? AND "
                            "customer_id = ?",
                            {newId, sourceId, c});
                // Both tickets are passed because a pair can break in two ways: the add-on leaves
                // while its main line stays behind, or the main line leaves without its add-on.
                splitMergeClearStrandedAddOns(db_, {sourceId, newId});
                splitMergeAudit(db_, "split_into", actor,
                                {{"newTicketId", newId},
                                 {"newOrderNumber", orderNumber ? ordered_json(*orderNumber) : ordered_json(nullptr)},
                                 {"guestIndex", g},
                                 {"customerId", c},
                                 {"movedLines", n}},
                                sourceId, at);
                // The same event is logged a second time under the new ticket, so the history of
                // each ticket names the other.
                splitMergeAudit(db_, "split_from", actor,
                                {{"sourceTicketId", sourceId},
                                 {"sourceOrderNumber", splitMergeOrderNumber(*source)},
                                 {"guestIndex", g},
                                 {"customerId", c},
                                 {"movedLines", n}},
                                newId, at);
                db::TicketsCompanion bumped;
                // The source row was read once, before any guest was split. Splitting three guests
                // in one request therefore writes the same number three times, and version 4 ends
                // as 5.
                bumped.version = source->version + 1;
                bumped.updatedAt = toDbTime(at);
                db_.tickets().update(bumped, db::Where("id = ?", {sourceId}));
                return std::nullopt;
            };

            if (!all) {
                const auto guestIndex = body.optionalInt("guestIndex", "invalid_guest");
                // Index 0 gets its own code and must be tested before the range check, which would
                // otherwise report it as invalid_guest. A missing index is not equal to 0 and
                // falls through to that check.
                if (guestIndex == 0)
                    body.refuse("guestIndex", "cannot_split_booker");
                if (!guestIndex || *guestIndex < 1)
                    body.refuse("guestIndex", "invalid_guest");
                // Strict mode: here a guest who is already split or has no lines is an error and
                // not something to pass over.
                if (const auto code = splitOne(*guestIndex, false))
                    throw SplitMergeSplitRefused{*code};
                return;
            }
            for (const auto& guest : db_.appointmentGuests().select(
                     db::Where("appointment_id = ? AND removed_at IS NULL", {appointmentId}), "ORDER BY guest_index")) {
                // In lenient mode a guest with a live ticket or without lines is passed over. Any
                // other code ends the request by throwing, which undoes the guests split earlier
                // in this loop.
                const auto code = splitOne(guest.guestIndex, true);
                if (code && *code != "skip")
                    throw SplitMergeSplitRefused{*code};
            }
            // Reached when every guest was passed over, or when the booking has no remaining
            // guests. It also guarantees that the reply below finds at least one new ticket.
            if (newTickets.empty())
                throw HttpError(400, "nothing_to_split");
        });
    } catch (const SplitMergeSplitRefused& refused) {
        // Only a bad guest index is a fault of the request itself; the other codes describe the
        // state of the ticket and answer 409.
        const bool badRequest = refused.code == "invalid_guest";
        return badRequest ? HttpResponse::json(400, ordered_json{{"error", refused.code}})
                          : splitMergeConflict(refused.code);
    } catch (const std::exception& e) {
        // The database can still refuse a second ticket for the same guest. An error that names
        // this index gets the same answer as the check in splitOne, and everything else is passed
        // on unchanged.
        if (std::string(e.what()).find("ux_tickets_one_per_appointment") != std::string::npos)
            return splitMergeConflict("guest_already_split");
        throw;
    }
    if (refusal)
        return *refusal;
    // Lines have left the source and arrived on the new tickets, so the work status is refreshed
    // on both sides.
    for (auto id : newTickets)
        refreshTicketWorkStatus(db_, id, now());
    refreshTicketWorkStatus(db_, sourceId, now());
    // The single newTicketId repeats the first entry of the list. Taking front() is valid because
    // each path that creates no ticket has already thrown or returned.
    return HttpResponse::json(200, ordered_json{{"ok", true},
                                                {"newTicketId", newTickets.front()},
                                                {"newTicketIds", newTickets},
                                                {"movedLines", movedLines}});
}

// ---- merge -----------------------------------------------------------------------------------

TicketEditRoutes::MergeStep TicketEditRoutes::mergeOne(std::int64_t actor, std::int64_t sourceId,
                                                       std::int64_t targetId) {
    // Moves every line of the source onto the target and closes the source as merged. Refusals are
    // returned as values, and all of them come before the first write: merge() lets its
    // transaction finish normally after a refusal, so a write made earlier would stay. Both
    // tickets are read afresh on each call, which lets mergeFrom call this repeatedly for one
    // target. The caller must provide the transaction.
    const QDateTime at = now();
    const auto source = db_.tickets().selectOne(db::Where("id = ?", {sourceId}));
    const auto target = db_.tickets().selectOne(db::Where("id = ?", {targetId}));
    // The flag tells the caller which of the two tickets to name; mergeFrom turns it into the
    // ticketId of its reply.
    const auto refuse = [](const char* code, bool targetAtFault) {
        return MergeStep{0, std::string(code), targetAtFault};
    };
    if (!target)
        return refuse("not_found", true);
    if (!source)
        return refuse("not_found", false);
    // When both tickets are affected, the target is the one blamed. The checks for closed tickets,
    // voucher sales and checkout money follow the same rule.
    if (target->mergedIntoTicketId || source->mergedIntoTicketId)
        return refuse("already_merged", target->mergedIntoTicketId.has_value());
    if (!isEditableTicket(*target) || !isEditableTicket(*source))
        return refuse("ticket_closed", !isEditableTicket(*target));
    requireNoEgiftLock(db_, sourceId);
    requireNoEgiftLock(db_, targetId);
    const bool targetVouchers = splitMergeHasVoucherSale(db_, targetId);
    if (targetVouchers || splitMergeHasVoucherSale(db_, sourceId))
        return refuse("voucher_sale_locked", targetVouchers);
    if (source->sessionId != target->sessionId)
        return refuse("different_session", false);
    const bool targetMoney = splitMergeCarriesCheckoutMoney(db_, *target);
    if (targetMoney || splitMergeCarriesCheckoutMoney(db_, *source))
        return refuse("ticket_has_checkout_data", targetMoney);
    // Needed only when the source would leave its own booking, which includes a target that has no
    // booking at all. A source without an appointment skips it.
    if (source->appointmentId && source->appointmentId != target->appointmentId) {
        // Without the deposit check installed the answer is unknown, so the merge is refused
        // instead of assuming that there is no deposit.
        if (!services_.hasCreditableDeposit)
            return refuse("deposit_check_unavailable", false);
        if (services_.hasCreditableDeposit(db_, *source->appointmentId))
            return refuse("merge_deposit_appointment_mismatch", false);
    }

    const auto sourcePrimary = ticketCustomerId(db_, sourceId);
    const auto targetPrimary = ticketCustomerId(db_, targetId);
    // A split guest ticket's lines may still carry the stamps of other guests of its booking.
    std::set<std::int64_t> stale;
    // With a primary customer of 7 and booking guests 5, 7 and 9, the stale set becomes 5 and 9.
    // Without a primary customer every guest of the booking is in it.
    if (source->appointmentId && source->guestIndex)
        for (auto id : partyGuestCustomerIds(db_, *source))
            if (id != sourcePrimary)
                stale.insert(id);
    // With the same customer on both tickets, this ownership comparison is not needed. Otherwise
    // lines that draw on a customer's package, and packages being sold, must not end up with
    // another customer.
    if (sourcePrimary != targetPrimary) {
        const auto redeeming =
            db_.ticketServices().select(db::Where("ticket_id = ? AND customer_package_id IS NOT NULL", {sourceId}));
        const auto packages = db_.ticketPackages().select(db::Where("ticket_id = ?", {sourceId}));
        if (!redeeming.empty() || !packages.empty()) {
            const auto sourceGuests = partyGuestCustomerIds(db_, *source);
            const auto targetGuests = partyGuestCustomerIds(db_, *target);
            // A line belongs to the customer stamped on it if that customer is among the ticket's
            // guests, and otherwise to the ticket's primary customer. With guests 5 and 7 and
            // primary 5, a stamp of 7 gives 7, while a stamp of 9 or no stamp gives 5.
            const auto ownerOf = [](std::optional<std::int64_t> lineCustomer, const std::vector<std::int64_t>& guests,
                                    std::optional<std::int64_t> primary) {
                if (lineCustomer && std::find(guests.begin(), guests.end(), *lineCustomer) != guests.end())
                    return lineCustomer;
                return primary;
            };
            for (const auto& line : redeeming) {
                const auto before = ownerOf(line.customerId, sourceGuests, sourcePrimary);
                // Anticipates the restamping done further down, so the owner after the merge is
                // worked out from the stamp the line will have by then.
                const auto carried =
                    line.customerId && stale.contains(*line.customerId) ? sourcePrimary : line.customerId;
                const auto after = ownerOf(carried, targetGuests, targetPrimary);
                // An unstamped line on a ticket of customer 7 belongs to 7 before the merge and to
                // the target's primary afterwards; if that is 5, the merge is refused. A line
                // stamped 7 passes when 7 is among the target's guests. A line with no owner at
                // all is refused too.
                if (!before || before != after)
                    return refuse("package_customer_mismatch", false);
            }
            // A package line keeps its own customer, so it is enough that this customer is the
            // target's primary or one of its guests.
            for (const auto& line : packages)
                if (line.customerId != targetPrimary &&
                    std::find(targetGuests.begin(), targetGuests.end(), line.customerId) == targetGuests.end())
                    return refuse("package_customer_mismatch", false);
        }
    }

    // Counted before the moves, since afterwards nothing carries the source id. Voucher lines need
    // no term here because a ticket that has them was refused above.
    const std::int64_t moved = std::get<std::int64_t>(*db_.selectValue(
        "SELECT (SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?) + (SELECT COUNT(*) FROM ticket_products "
        "WHERE ticket_id = ?) + (SELECT COUNT(*) FROM ticket_gift_cards WHERE ticket_id = ?) + (SELECT COUNT(*) FROM "
        "ticket_packages WHERE ticket_id = ?) AS n",
        {sourceId, sourceId, sourceId, sourceId}));
    int restamped = 0;
    // Has to come before the lines change ticket, because it finds them by the source id. Run
    // later, it could also restamp lines that the target already had for those guests. If the
    // source has no primary customer, the stamp is cleared.
    for (auto id : stale)
        restamped += db_.execute("UPDATE ticket_services SET customer_id = ? WHERE ticket_id = ? AND customer_id = ?",
                                 {sourcePrimary ? db::SqlValue(*sourcePrimary) : db::SqlValue(nullptr), sourceId, id});
    // Every service line moves and keeps its id, so add-on links within the source remain valid
    // and need no clearing as they do after a split.
    db_.execute("UPDATE ticket_services SET ticket_id = ? WHERE ticket_id = ?", {targetId, sourceId});
    for (const char* table : {"ticket_products", "ticket_gift_cards", "ticket_packages"})
        db_.execute(std::string("UPDATE ") + table + " SET ticket_id = ?, version = version + 1 WHERE ticket_id = ?",
                    {targetId, sourceId});

    const QString sourceNotes = QString::fromStdString(source->notes.value_or("")).trimmed();
    if (!sourceNotes.isEmpty()) {
        // The source's notes are tagged with its order number, or its id if it has none, and put
        // on a new line. Target notes "window seat" and notes "no gel" from order 12 become
        // "window seat" followed by "#12: no gel".
        const QString tag =
            "#" + QString::number(source->orderNumber ? *source->orderNumber : source->id) + ": " + sourceNotes;
        const QString targetNotes = QString::fromStdString(target->notes.value_or("")).trimmed();
        const QString merged = targetNotes.isEmpty() ? tag : targetNotes + "\n" + tag;
        db_.execute("UPDATE tickets SET notes = ? WHERE id = ?", {merged.toStdString(), targetId});
    }

    ordered_json fromDetails{
        {"sourceTicketId", sourceId}, {"sourceOrderNumber", splitMergeOrderNumber(*source)}, {"movedLines", moved}};
    if (restamped > 0)
        fromDetails["restampedGuestLines"] = restamped;
    // Asked again after the move and the restamping, so the audit reflects the customers as they
    // now stand. If the source's customer is not the target's, the id and name are kept here,
    // because the merged bill goes under the other customer.
    const auto sourceNow = ticketCustomerId(db_, sourceId);
    if (sourceNow && sourceNow != ticketCustomerId(db_, targetId)) {
        const auto name = db_.select("SELECT name FROM customers WHERE id = ?", {*sourceNow});
        if (!name.empty()) {
            fromDetails["droppedCustomerId"] = *sourceNow;
            fromDetails["droppedCustomerName"] = std::get<std::string>(name[0][0]);
        }
    }
    splitMergeAudit(db_, "merged_from", actor, fromDetails, targetId, at);
    splitMergeAudit(
        db_, "merged_into", actor,
        {{"targetTicketId", targetId}, {"targetOrderNumber", splitMergeOrderNumber(*target)}, {"movedLines", moved}},
        sourceId, at);
    db::TicketsCompanion merged;
    merged.status = std::string("merged");
    // Status and link are set together; either one makes a later split refuse this ticket as
    // already merged.
    merged.mergedIntoTicketId = targetId;
    merged.version = source->version + 1;
    merged.updatedAt = toDbTime(at);
    db_.tickets().update(merged, db::Where("id = ?", {sourceId}));
    db::TicketsCompanion bumped;
    // Each merged source raises the target by one: a batch of three takes version 4 to 7, because
    // the target is read again on each call.
    bumped.version = target->version + 1;
    bumped.updatedAt = toDbTime(at);
    db_.tickets().update(bumped, db::Where("id = ?", {targetId}));
    return {moved, std::nullopt, false};
}

HttpResponse TicketEditRoutes::merge(HttpRequest& q) {
    const std::int64_t actor = requirePermission(q, Permission::editOrderItems, tokens_);
    const std::int64_t sourceId = pathId(q, 0);
    const JsonBody body = JsonBody::parseObject(q.body);
    const std::int64_t targetId = body.requiredId("targetTicketId");
    // Tested before the transaction, as mergeOne has no check of its own for a ticket merged into
    // itself.
    if (targetId == sourceId)
        return splitMergeConflict("same_ticket");
    // A refusal comes back as a value and the transaction ends normally, which is fine because
    // mergeOne has written nothing by then.
    const MergeStep step = db_.transaction([&] { return mergeOne(actor, sourceId, targetId); });
    if (step.rejection)
        return *step.rejection == "not_found" ? ticketEditNotFound() : splitMergeConflict(*step.rejection);
    refreshTicketWorkStatus(db_, targetId, now());
    return HttpResponse::json(200, ordered_json{{"ok", true}, {"movedLines", step.movedLines}});
}

// Merges several tickets into the one in the path, as a single unit: either all named sources are
// merged or none is.
HttpResponse TicketEditRoutes::mergeFrom(HttpRequest& q) {
    const std::int64_t actor = requirePermission(q, Permission::editOrderItems, tokens_);
    const std::int64_t targetId = pathId(q, 0);
    // An unreadable body names no sources.
    const JsonBody body = splitMergeLenientBody(q.body);
    const auto list = body.optionalArray("sourceTicketIds", "invalid_sources");
    // The code below dereferences the list, so it depends on refuse not returning.
    if (!list)
        body.refuse("sourceTicketIds", "invalid_sources");
    std::vector<std::int64_t> sources;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::int64_t id = list->id(i, "invalid_sources");
        // Repeated ids are dropped while the order of the request is kept. A second pass over the
        // same ticket would find it already merged and refuse the whole batch.
        if (std::find(sources.begin(), sources.end(), id) == sources.end())
            sources.push_back(id);
    }
    // The limit applies after repeats are dropped, so 21 entries with one duplicate still count as
    // 20.
    if (sources.empty() || sources.size() > 20)
        body.refuse("sourceTicketIds", "invalid_sources");
    if (std::find(sources.begin(), sources.end(), targetId) != sources.end())
        return splitMergeConflict("same_ticket", targetId);
    std::int64_t total = 0;
    try {
        db_.transaction([&] {
            for (auto sourceId : sources) {
                const MergeStep step = mergeOne(actor, sourceId, targetId);
                // Thrown and not returned, because a normal return would keep the sources merged
                // earlier in this loop.
                if (step.rejection)
                    throw SplitMergeBatchRejected{*step.rejection, step.targetAtFault ? targetId : sourceId};
                total += step.movedLines;
            }
        });
    } catch (const SplitMergeBatchRejected& rejected) {
        // A missing ticket answers 404 together with its id, since in a batch the client could not
        // otherwise tell which one was not found.
        if (rejected.code == "not_found")
            return HttpResponse::json(404, ordered_json{{"error", "not_found"}, {"ticketId", rejected.ticketId}});
        return splitMergeConflict(rejected.code, rejected.ticketId);
    }
    refreshTicketWorkStatus(db_, targetId, now());
    return HttpResponse::json(200, ordered_json{{"ok", true}, {"movedLines", total}});
}

} // namespace glimmerpad::network

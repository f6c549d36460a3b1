/*
 * Follows work on a ticket's lines: starting and completing services, editing notes, removing
 * lines, and changing the staff on a service or the seller of a product. TicketWorkStore creates
 * tickets with chosen services and returns the line ids, which the tests then send to the routes.
 * Checks go beyond the line itself to what depends on it, such as the ticket and appointment
 * status, stock, commissions, tips and audit entries. Version numbers and row counts are read
 * before and after a repeated request to show that it wrote nothing.
 */
#include "core/tickets/ticket_edit_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

// Joins the parts without a separator, so the rest has to begin with a slash.
std::string ticketWorkPath(std::int64_t ticket, const std::string& rest) {
    return "/api/tickets/" + std::to_string(ticket) + rest;
}

struct TicketWorkStore : TicketEditStore {
    // A ticket with the given services (each by service id), and its line ids in order.
    std::pair<std::int64_t, std::vector<std::int64_t>> ticketWith(const std::vector<json>& services,
                                                                  json extra = json::object()) {
        // Overwrites a services entry already present in extra, so the services argument decides.
        extra["services"] = services;
        const Reply r = post("/api/tickets", extra, managerToken);
        // Creating a ticket answers 201, unlike the line routes, which answer 200. A failure is
        // only recorded here, and reading the missing id on the next line would then throw.
        EXPECT_EQ(r.status, 201) << r.raw;
        return {r.body["id"].get<std::int64_t>(), r.body["serviceLineIds"].get<std::vector<std::int64_t>>()};
    }
    Reply del(const std::string& path) { return call("DELETE", path, {}, cashierToken); }
    std::optional<std::string> lineStatus(std::int64_t line) {
        return text("SELECT status FROM ticket_services WHERE id = ?", {line});
    }
};

// A service line goes from pending to in_service to completed. Starting is a step forward only: a
// repeat leaves the line alone, and a completed line is refused.
TEST(TicketServiceWork, StartingNeedsStaffAndStartsOnlyPendingLines) {
    TicketWorkStore store;
    auto [ticket, lines] = store.ticketWith({{{"serviceId", store.cutId}}, {{"serviceId", store.cutId}}});
    const auto start = ticketWorkPath(ticket, "/start-service");

    // The line has no staff and the request names none, so it is refused and stays pending.
    const Reply noStaff = store.call("PATCH", start, json{{"ticketServiceId", lines[0]}}.dump());
    EXPECT_EQ(noStaff.status, 409);
    EXPECT_EQ(store.errorOf(noStaff), "no_staff_assigned");
    EXPECT_EQ(store.lineStatus(lines[0]), "pending");

    // Naming a staff member in the start request also creates the assignment, and the ticket's own
    // status follows its line.
    ASSERT_EQ(store.call("PATCH", start, json{{"ticketServiceId", lines[0]}, {"staffId", store.anna}}.dump()).status,
              200);
    EXPECT_EQ(store.lineStatus(lines[0]), "in_service");
    EXPECT_EQ(store.text("SELECT status FROM tickets WHERE id = ?", {ticket}), "in_service");
    EXPECT_EQ(store.integer("SELECT staff_id FROM staff_assignments WHERE ticket_service_id = ?", {lines[0]}),
              store.anna);
    const auto startedAt = store.integer("SELECT started_at FROM ticket_services WHERE id = ?", {lines[0]});

    // Started again later: unchanged.
    store.fx.clock.advance(std::chrono::seconds(600));
    // No staffId is needed now, because the first start already assigned Anna.
    EXPECT_EQ(store.call("PATCH", start, json{{"ticketServiceId", lines[0]}}.dump()).status, 200);
    EXPECT_EQ(store.integer("SELECT started_at FROM ticket_services WHERE id = ?", {lines[0]}), startedAt);

    // A completed line keeps its times.
    const auto complete = ticketWorkPath(ticket, "/complete-service");
    ASSERT_EQ(store.call("PATCH", complete, json{{"ticketServiceId", lines[0]}}.dump()).status, 200);
    const auto completedAt = store.integer("SELECT completed_at FROM ticket_services WHERE id = ?", {lines[0]});
    // Refused with 409 rather than ignored, in contrast to the repeated start of a running line
    // above.
    const Reply restart = store.call("PATCH", start, json{{"ticketServiceId", lines[0]}}.dump());
    EXPECT_EQ(restart.status, 409);
    EXPECT_EQ(store.lineStatus(lines[0]), "completed");
    EXPECT_EQ(store.integer("SELECT started_at FROM ticket_services WHERE id = ?", {lines[0]}), startedAt);
    EXPECT_EQ(store.integer("SELECT completed_at FROM ticket_services WHERE id = ?", {lines[0]}), completedAt);

    auto [other, otherLines] = store.ticketWith({{{"serviceId", store.cutId}}});
    // Staff is supplied, so the mismatch between ticket and line is the only thing wrong with the
    // request.
    const Reply wrong =
        store.call("PATCH", start, json{{"ticketServiceId", otherLines[0]}, {"staffId", store.ben}}.dump());
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(store.errorOf(wrong), "wrong_ticket");
    EXPECT_EQ(store.lineStatus(otherLines[0]), "pending");
}

// Completion passes upwards: the last open line makes the ticket ready, and the last unfinished
// ticket of a booking completes the appointment.
TEST(TicketServiceWork, CompletingTheLastLineReadiesTheTicketAndItsAppointment) {
    TicketWorkStore store;
    const auto appointment = store.insert(
        "INSERT INTO appointments (customer_id, scheduled_at, status) VALUES (?, 0, 'checked_in')", {store.customerId});
    const auto room = store.insert("INSERT INTO resources (name, created_at) VALUES ('Room', 0)");
    store.insert(
        "INSERT INTO appointment_resources (appointment_id, resource_id, start_at, end_at) VALUES (?, ?, 0, 1)",
        {appointment, room});
    auto [ticket, lines] = store.ticketWith({{{"serviceId", store.cutId}}, {{"serviceId", store.cutId}}});
    auto [second, secondLines] = store.ticketWith({{{"serviceId", store.cutId}}});
    // The booking's main ticket and a guest's own ticket.
    store.db->execute("UPDATE tickets SET appointment_id = ? WHERE id = ?", {appointment, ticket});
    // Both tickets belong to one appointment, and guest_index 1 marks the second as a guest's own.
    store.db->execute("UPDATE tickets SET appointment_id = ?, guest_index = 1 WHERE id = ?", {appointment, second});
    // Read after the setup, so the later "+ 1" counts only what completing the lines does.
    const auto version = store.integer("SELECT version FROM appointments WHERE id = ?", {appointment});
    const auto complete = [&](std::int64_t t, std::int64_t line) {
        return store.call("PATCH", ticketWorkPath(t, "/complete-service"), json{{"ticketServiceId", line}}.dump());
    };

    // A pending line can be completed without being started. With the other line still open, the
    // ticket stays waiting.
    EXPECT_EQ(complete(ticket, lines[0]).status, 200);
    EXPECT_EQ(store.text("SELECT status FROM tickets WHERE id = ?", {ticket}), "waiting");
    EXPECT_EQ(complete(ticket, lines[1]).status, 200);
    EXPECT_EQ(store.text("SELECT status FROM tickets WHERE id = ?", {ticket}), "ready");
    EXPECT_EQ(store.text("SELECT status FROM appointments WHERE id = ?", {appointment}), "checked_in")
        << "another ticket of the booking is still waiting";

    EXPECT_EQ(complete(second, secondLines[0]).status, 200);
    EXPECT_EQ(store.text("SELECT status FROM appointments WHERE id = ?", {appointment}), "completed");
    // The appointment's version goes up once, at the completion of the whole booking; finishing
    // the first ticket must not add to it.
    EXPECT_EQ(store.integer("SELECT version FROM appointments WHERE id = ?", {appointment}), version + 1);
    EXPECT_EQ(store.count("appointment_resources"), 1) << "the finished visit keeps the room it used on record";

    // Repeating the request succeeds but must not complete the appointment again, or the version
    // would rise by two.
    EXPECT_EQ(complete(second, secondLines[0]).status, 200) << "an already completed line changes nothing";
    EXPECT_EQ(store.integer("SELECT version FROM appointments WHERE id = ?", {appointment}), version + 1);
}

TEST(TicketServiceWork, NotesFollowTheActionTokenAndAuditCompletedTickets) {
    TicketWorkStore store;
    const auto ticket = store.createTicket();
    const auto notes = ticketWorkPath(ticket, "/notes");
    EXPECT_EQ(store.call("PATCH", notes, json{{"notes", "quiet please"}}.dump(), store.cashierToken).status, 200);
    EXPECT_EQ(store.text("SELECT notes FROM tickets WHERE id = ?", {ticket}), "quiet please");
    // Notes on an open ticket are changed without an audit entry; only the edit after completion
    // below leaves one.
    EXPECT_EQ(store.count("audit_log"), 0);
    // Saving the same text again must not raise the version.
    const auto version = store.integer("SELECT version FROM tickets WHERE id = ?", {ticket});
    EXPECT_EQ(store.call("PATCH", notes, json{{"notes", "quiet please"}}.dump(), store.cashierToken).status, 200);
    EXPECT_EQ(store.integer("SELECT version FROM tickets WHERE id = ?", {ticket}), version);

    store.db->execute("UPDATE tickets SET status = 'completed' WHERE id = ?", {ticket});
    // The actor named in a body is not believed: the token's staff member (8) is recorded.
    EXPECT_EQ(
        store.call("PATCH", notes, json{{"notes", nullptr}, {"actorStaffId", 1}}.dump(), store.cashierToken).status,
        200);
    const auto audit = store.db->select("SELECT action, actor_staff_id, before_json, after_json FROM audit_log");
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(std::get<std::string>(audit[0][0]), "edit_notes");
    EXPECT_EQ(std::get<std::int64_t>(audit[0][1]), 8);
    // The entry keeps the old and new notes as JSON, and a cleared note appears as null, not as a
    // missing key.
    EXPECT_EQ(std::get<std::string>(audit[0][2]), R"({"notes":"quiet please"})");
    EXPECT_EQ(std::get<std::string>(audit[0][3]), R"({"notes":null})");

    // Completed tickets still accept notes, voided ones do not.
    store.db->execute("UPDATE tickets SET status = 'voided' WHERE id = ?", {ticket});
    EXPECT_EQ(store.errorOf(store.call("PATCH", notes, json{{"notes", "x"}}.dump(), store.cashierToken)),
              "ticket_closed");
    // The ticket is voided, yet the answer is 401 and not ticket_closed, so the login is checked
    // before the ticket's state.
    EXPECT_EQ(store.call("PATCH", notes, json{{"notes", "x"}}.dump(), std::string()).status, 401);
}

TEST(TicketLineRemoval, ServiceRemovalDetachesAddOnsAndAudits) {
    TicketWorkStore store;
    // addOnOfIndex is a position in the list being sent, not a line id: 0 makes the second cut an
    // add-on of the first.
    auto [ticket, lines] =
        store.ticketWith({{{"serviceId", store.cutId}, {"staffId", store.anna}},
                          {{"serviceId", store.cutId}, {"staffId", store.ben}, {"addOnOfIndex", 0}}});
    ASSERT_EQ(store.del(ticketWorkPath(ticket, "/services/" + std::to_string(lines[0]))).status, 200);
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM ticket_services WHERE id = ?", {lines[0]}), 0);
    // The assignment goes with its line, so no staff row is left pointing at a deleted service.
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM staff_assignments WHERE ticket_service_id = ?", {lines[0]}), 0);
    // The add-on survives its parent's removal. It loses the link and becomes a line of its own,
    // and Ben stays assigned to it.
    EXPECT_EQ(
        store.integer("SELECT COUNT(*) FROM ticket_services WHERE id = ? AND add_on_of_line_id IS NULL", {lines[1]}),
        1);
    EXPECT_EQ(store.integer("SELECT staff_id FROM staff_assignments WHERE ticket_service_id = ?", {lines[1]}),
              store.ben);
    // The full text is compared, so the order of the keys and the price written as 40.0 are part
    // of what is checked.
    EXPECT_EQ(store.text("SELECT before_json FROM audit_log WHERE action = 'remove_service'"),
              R"({"ticketServiceId":)" + std::to_string(lines[0]) + R"(,"serviceId":)" + std::to_string(store.cutId) +
                  R"(,"serviceName":"Cut","price":40.0})");
    EXPECT_EQ(store.text("SELECT after_json FROM audit_log WHERE action = 'remove_service'"), "{}");

    // Gone already: success, nothing written. Another ticket's line: refused, kept.
    EXPECT_EQ(store.del(ticketWorkPath(ticket, "/services/" + std::to_string(lines[0]))).status, 200);
    // Still the one entry from the real removal; a repeated delete is not logged.
    EXPECT_EQ(store.count("audit_log"), 1);
    auto [other, otherLines] = store.ticketWith({{{"serviceId", store.cutId}}});
    // The line exists but the path names a different ticket, which must not be taken for the
    // "already gone" case above.
    const Reply wrong = store.del(ticketWorkPath(ticket, "/services/" + std::to_string(otherLines[0])));
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(store.errorOf(wrong), "wrong_ticket");
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM ticket_services WHERE id = ?", {otherLines[0]}), 1);
}

TEST(TicketLineRemoval, ProductRemovalRestocksAndLocksHold) {
    TicketWorkStore store;
    const auto ticket = store.createTicket(
        {{"services", json::array()}, {"products", {{{"productId", store.shampooId}, {"quantity", 3}}}}});
    const auto line = store.integer("SELECT id FROM ticket_products WHERE ticket_id = ?", {ticket});
    // Selling three takes them from stock at once, from 10 down to 7, before any payment.
    ASSERT_EQ(store.stockOf(store.shampooId), 7);

    // A succeeded e-gift deduction on the ticket locks its lines against removal.
    store.insert("INSERT INTO egift_deductions (ticket_id, operation_key, masked_card_ref, amount_cents, status, "
                 "created_at, updated_at) VALUES (?, 'op-2', '****2', 500, 'succeeded', 0, 0)",
                 {ticket});
    EXPECT_EQ(store.errorOf(store.del(ticketWorkPath(ticket, "/products/" + std::to_string(line)))), "egift_lock");
    EXPECT_EQ(store.stockOf(store.shampooId), 7);

    // The deduction row stays; its status alone lifts the lock.
    store.db->execute("UPDATE egift_deductions SET status = 'released'");
    EXPECT_EQ(store.del(ticketWorkPath(ticket, "/products/" + std::to_string(line))).status, 200);
    // Removal returns the line's whole quantity: 7 + 3 = 10.
    EXPECT_EQ(store.stockOf(store.shampooId), 10);
    EXPECT_EQ(store.count("ticket_products"), 0);

    store.db->execute("UPDATE tickets SET status = 'completed' WHERE id = ?", {ticket});
    // No gift card was sold on this ticket, yet the answer is ticket_closed, so the ticket's
    // status is checked before the line is looked up.
    EXPECT_EQ(store.errorOf(store.del(ticketWorkPath(ticket, "/gift-cards/1"))), "ticket_closed");
}

// When a guest's last line on the ticket is removed, the guest is marked as removed from the
// booking and their booked services are deleted. The booker's lines have no such effect.
TEST(TicketLineRemoval, APartyGuestWithoutLinesLeavesTheBooking) {
    TicketWorkStore store;
    const auto guest = store.insert("INSERT INTO customers (name) VALUES ('Guest')");
    const auto appointment = store.insert(
        "INSERT INTO appointments (customer_id, scheduled_at, status) VALUES (?, 0, 'checked_in')", {store.customerId});
    const auto guestRow =
        store.insert("INSERT INTO appointment_guests (appointment_id, guest_index, customer_id) VALUES (?, 1, ?)",
                     {appointment, guest});
    // The booked service belongs to guest 1, so it has to disappear together with the guest at the
    // end.
    store.insert(
        "INSERT INTO appointment_services (appointment_id, service_id, staff_id, guest_index) VALUES (?, ?, ?, 1)",
        {appointment, store.cutId, store.anna});
    const auto ticket = store.createTicket({{"customerId", store.customerId}, {"services", json::array()}});
    store.db->execute("UPDATE tickets SET appointment_id = ? WHERE id = ?", {appointment, ticket});
    // Without a customerId the line belongs to the ticket's own customer, the booker. The next one
    // is for the guest.
    const Reply own = store.post(ticketWorkPath(ticket, "/services"), {{"serviceId", store.cutId}});
    const Reply forGuest =
        store.post(ticketWorkPath(ticket, "/services"), {{"serviceId", store.cutId}, {"customerId", guest}});
    ASSERT_EQ(forGuest.status, 200) << forGuest.raw;
    // Taken after both lines were added, so the increase checked at the end can only come from the
    // removals.
    const auto version = store.integer("SELECT version FROM appointments WHERE id = ?", {appointment});

    EXPECT_EQ(
        store.del(ticketWorkPath(ticket, "/services/" + std::to_string(own.body["lineId"].get<std::int64_t>()))).status,
        200);
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM appointment_guests WHERE removed_at IS NULL"), 1)
        << "the booking's own customer never removes a guest";

    EXPECT_EQ(
        store.del(ticketWorkPath(ticket, "/services/" + std::to_string(forGuest.body["lineId"].get<std::int64_t>())))
            .status,
        200);
    // The guest's row is kept and stamped with removed_at instead of being deleted.
    EXPECT_EQ(
        store.integer("SELECT COUNT(*) FROM appointment_guests WHERE id = ? AND removed_at IS NOT NULL", {guestRow}),
        1);
    EXPECT_EQ(store.count("appointment_services"), 0);
    // Two lines were removed, but the version rises by one, because only the guest's removal
    // changed the booking.
    EXPECT_EQ(store.integer("SELECT version FROM appointments WHERE id = ?", {appointment}), version + 1);
    // Both removals are logged under the same action, so the newest entry is picked. If there is
    // none, the empty text contains no match and the check fails instead of throwing.
    EXPECT_NE(store.text("SELECT before_json FROM audit_log WHERE action = 'remove_service' ORDER BY id DESC LIMIT 1")
                  .value_or("")
                  .find(R"("removedGuestIndex":1)"),
              std::string::npos);
}

TEST(TicketLineStaff, ReassignmentLooksUpTheTicketLineAndStaffFirst) {
    TicketWorkStore store;
    auto [ticket, lines] = store.ticketWith({{{"serviceId", store.cutId}, {"staffId", store.anna}}});
    // The line is now shared by two people, Anna from the creation and Ben with a ratio of 0.5.
    store.insert("INSERT INTO staff_assignments (ticket_service_id, staff_id, ratio) VALUES (?, ?, 0.5)",
                 {lines[0], store.ben});
    const auto reassign = [&](std::int64_t t, std::int64_t line, std::int64_t staff) {
        return store.call("PATCH", ticketWorkPath(t, "/reassign-staff"),
                          json{{"ticketServiceId", line}, {"staffId", staff}}.dump(), store.cashierToken);
    };
    ASSERT_EQ(reassign(ticket, lines[0], store.ben).status, 200);
    const auto rows = store.db->select("SELECT staff_id, ratio, commission_amount FROM staff_assignments WHERE "
                                       "ticket_service_id = ?",
                                       {lines[0]});
    // Reassigning replaces both rows with a single one for Ben at the full ratio. The commission
    // stays NULL because the ticket has not been settled.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(rows[0][0]), store.ben);
    EXPECT_EQ(std::get<double>(rows[0][1]), 1.0);
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(rows[0][2]));
    // On an open ticket a reassignment is not audited, unlike on the completed one in the next
    // test.
    EXPECT_EQ(store.count("audit_log"), 0);

    auto [other, otherLines] = store.ticketWith({{{"serviceId", store.cutId}, {"staffId", store.anna}}});
    const auto inactive = store.insert("INSERT INTO staff (name, pin, is_active) VALUES ('Gone', 'z', 0)");
    struct Case {
        const char* name;
        std::int64_t ticket, line, staff;
        int status;
        std::string error;
    };
    // Each case has one wrong part and is otherwise valid. The empty error in the first means that
    // only its status of 404 is compared.
    const Case cases[] = {
        {"no ticket", 9999, lines[0], store.anna, 404, ""},
        {"line of another ticket", ticket, otherLines[0], store.ben, 400, "wrong_ticket"},
        {"inactive staff", ticket, lines[0], inactive, 400, "invalid_staff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = reassign(c.ticket, c.line, c.staff);
        EXPECT_EQ(r.status, c.status);
        if (!c.error.empty()) {
            EXPECT_EQ(store.errorOf(r), c.error);
        }
    }
    // The line and Ben are both valid, so the voided ticket alone stops the change, and Anna keeps
    // the line.
    store.db->execute("UPDATE tickets SET status = 'voided' WHERE id = ?", {other});
    EXPECT_EQ(store.errorOf(reassign(other, otherLines[0], store.ben)), "ticket_closed");
    EXPECT_EQ(store.integer("SELECT staff_id FROM staff_assignments WHERE ticket_service_id = ?", {otherLines[0]}),
              store.anna);
}

// After checkout a new staff member takes over the commission and the tips already allocated, and
// the move is audited.
TEST(TicketLineStaff, ASettledLineMovesItsCommissionAndTipShare) {
    TicketWorkStore store;
    auto [ticket, lines] = store.ticketWith({{{"serviceId", store.cutId}, {"staffId", store.anna}}});
    store.db->execute("UPDATE tickets SET status = 'completed', tip = 20 WHERE id = ?", {ticket});
    // Puts the settled commission in place by hand: 0.4 of the 40 dollar cut is 16.
    store.db->execute("UPDATE staff_assignments SET commission_amount = 16, commission_rate = 0.4, commission_type = "
                      "'percent' WHERE ticket_service_id = ?",
                      {lines[0]});
    // The whole tip of 20 is Anna's, as she did the only line.
    store.insert("INSERT INTO tip_allocations (ticket_id, staff_id, amount, source, session_id, created_at) "
                 "VALUES (?, ?, 20, 'checkout', ?, 0)",
                 {ticket, store.anna, store.sessionId});
    const auto reassign = [&](std::int64_t staff) {
        return store.call("PATCH", ticketWorkPath(ticket, "/reassign-staff"),
                          json{{"ticketServiceId", lines[0]}, {"staffId", staff}}.dump(), store.cashierToken);
    };

    ASSERT_EQ(reassign(store.ben).status, 200);
    const auto row = store.db->select("SELECT staff_id, commission_type, commission_rate, commission_amount FROM "
                                      "staff_assignments WHERE ticket_service_id = ?",
                                      {lines[0]});
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(row[0][0]), store.ben);
    EXPECT_EQ(std::get<std::string>(row[0][1]), "percent");
    EXPECT_EQ(std::get<double>(row[0][2]), 0.4);
    EXPECT_EQ(std::get<double>(row[0][3]), 16.0) << "40% of the 40 dollar line";
    // Sums are compared because the move adds rows instead of editing the checkout row. Anna's 20
    // is offset to 0 and Ben gains 20, through two rows with the source 'reassign'.
    EXPECT_EQ(store.real("SELECT SUM(amount) FROM tip_allocations WHERE staff_id = ?", {store.anna}), 0.0);
    EXPECT_EQ(store.real("SELECT SUM(amount) FROM tip_allocations WHERE staff_id = ?", {store.ben}), 20.0);
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM tip_allocations WHERE source = 'reassign'"), 2);
    EXPECT_EQ(store.text("SELECT after_json FROM audit_log WHERE action = 'reassign_staff'"),
              R"({"ticketServiceId":)" + std::to_string(lines[0]) + R"(,"serviceName":"Cut","staffId":)" +
                  std::to_string(store.ben) + R"(,"staffName":"Ben"})");

    // The same member again: the assignment and the audit are rewritten, the tips stay.
    ASSERT_EQ(reassign(store.ben).status, 200);
    // One checkout row and the two from the first move. A third reassign row would mean that tips
    // had been moved from Ben to himself.
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM tip_allocations"), 3);
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM audit_log WHERE action = 'reassign_staff'"), 2);
}

TEST(TicketLineStaff, ProductSellerIsSetOrClearedOnOpenTickets) {
    TicketWorkStore store;
    const auto ticket = store.createTicket(
        {{"services", json::array()}, {"products", {{{"productId", store.shampooId}, {"staffId", store.anna}}}}});
    const auto line = store.integer("SELECT id FROM ticket_products WHERE ticket_id = ?", {ticket});
    const auto seller = ticketWorkPath(ticket, "/products/" + std::to_string(line) + "/seller");
    // An explicit null removes the seller, here Anna from the creation request.
    EXPECT_EQ(store.call("PATCH", seller, json{{"staffId", nullptr}}.dump(), store.cashierToken).status, 200);
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM ticket_products WHERE id = ? AND seller_staff_id IS NULL", {line}),
              1);
    // Completion closes the seller to changes, although the staff of a service line can still be
    // reassigned then.
    store.db->execute("UPDATE tickets SET status = 'completed' WHERE id = ?", {ticket});
    EXPECT_EQ(store.errorOf(store.call("PATCH", seller, json{{"staffId", store.ben}}.dump(), store.cashierToken)),
              "ticket_closed");
}

} // namespace
} // namespace glimmerpad::test

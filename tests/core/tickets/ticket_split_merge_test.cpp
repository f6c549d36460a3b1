/*
 * Splits a party's ticket into tickets for single guests and merges tickets back together,
 * checking where the lines end up and that a refused request changes nothing. TicketPartyStore
 * builds one booking with seven lines on a main ticket, and the split tests follow that total as
 * lines leave. Merging runs in two directions: "/merge" sends the ticket in the path into a
 * target, while "/merge-from" pulls a list of sources into the ticket in the path. Statuses,
 * payments and a failing insert are put into the database directly to bring about the refusals.
 */
#include "core/tickets/ticket_edit_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

// The rest must start with a slash, since it is joined directly to the ticket id.
std::string splitMergePath(std::int64_t ticket, const std::string& rest) {
    return "/api/tickets/" + std::to_string(ticket) + rest;
}

// A party booked on one appointment: the booker (the store's customer) with two cuts, guest 1 with
// one cut, guest 2 with two cuts and a package sale, and a product for the booker, on one main ticket.
struct TicketPartyStore : TicketEditStore {
    std::int64_t appointment = 0, guest1 = 0, guest2 = 0, mainTicket = 0;
    TicketPartyStore() {
        guest1 = insert("INSERT INTO customers (name) VALUES ('Guest one')");
        guest2 = insert("INSERT INTO customers (name) VALUES ('Guest two')");
        // The booker is the appointment's own customer and gets no appointment_guests row. The two
        // guests take indexes 1 and 2, and index 0 in a split request means the booker.
        appointment = insert("INSERT INTO appointments (customer_id, scheduled_at, status) VALUES (?, 0, 'checked_in')",
                             {customerId});
        insert("INSERT INTO appointment_guests (appointment_id, guest_index, customer_id) VALUES (?, 1, ?)",
               {appointment, guest1});
        insert("INSERT INTO appointment_guests (appointment_id, guest_index, customer_id) VALUES (?, 2, ?)",
               {appointment, guest2});
        // Two cuts and one product make three lines. Guest 1's cut, guest 2's two cuts and the
        // package bring the ticket to 3 + 1 + 2 + 1 = 7.
        mainTicket = createTicket({{"customerId", customerId},
                                   {"services", {{{"serviceId", cutId}}, {{"serviceId", cutId}}}},
                                   {"products", {{{"productId", shampooId}}}}});
        // The ticket is tied to the booking before the guests' lines are added, so those lines are
        // posted to a party ticket.
        db->execute("UPDATE tickets SET appointment_id = ? WHERE id = ?", {appointment, mainTicket});
        addLine(guest1);
        addLine(guest2);
        addLine(guest2);
        const auto def = insert("INSERT INTO service_packages (name, price) VALUES ('Five cuts', 150)");
        // EXPECT_EQ and not ASSERT_EQ, because GoogleTest's fatal assertions return from the
        // function and cannot be used in a constructor.
        EXPECT_EQ(post(splitMergePath(mainTicket, "/packages"), {{"packageId", def}, {"customerId", guest2}}).status,
                  200);
    }
    std::int64_t addLine(std::int64_t customer) {
        const Reply r = post(splitMergePath(mainTicket, "/services"), {{"serviceId", cutId}, {"customerId", customer}});
        EXPECT_EQ(r.status, 200) << r.raw;
        // Falls back to -1 when the reply has no lineId, so a failed post is reported by the check
        // above instead of throwing here.
        return r.body.value("lineId", std::int64_t{-1});
    }
    // The index is taken as JSON because the route accepts a number or the word "all". A ticket of
    // 0 stands for the main ticket.
    Reply split(const json& guestIndex, std::int64_t ticket = 0) {
        return post(splitMergePath(ticket ? ticket : mainTicket, "/split"), {{"guestIndex", guestIndex}});
    }
    // Adds up services, packages and products, so the same id is bound three times. Gift card and
    // voucher lines are not counted.
    std::int64_t linesOn(std::int64_t ticket) {
        return integer(
            "SELECT (SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?) + (SELECT COUNT(*) FROM "
            "ticket_packages WHERE ticket_id = ?) + (SELECT COUNT(*) FROM ticket_products WHERE ticket_id = ?)",
            {ticket, ticket, ticket});
    }
};

TEST(TicketSplit, MovesOneGuestsLinesOntoATicketOfTheirOwn) {
    TicketPartyStore store;
    const Reply r = store.split(2);
    ASSERT_EQ(r.status, 200) << r.raw;
    const auto newId = r.body["newTicketId"].get<std::int64_t>();
    // Guest 2's two cuts and the package sale move, leaving 7 - 3 = 4 behind.
    EXPECT_EQ(r.body["movedLines"], 3);
    EXPECT_EQ(r.body["newTicketIds"], json::array({newId}));
    EXPECT_EQ(store.linesOn(newId), 3);
    EXPECT_EQ(store.linesOn(store.mainTicket), 4) << "the booker's two cuts, guest 1's cut and the product stay";
    EXPECT_EQ(store.integer("SELECT guest_index FROM tickets WHERE id = ?", {newId}), 2);
    EXPECT_EQ(store.integer("SELECT order_number FROM tickets WHERE id = ?", {newId}), 2);
    EXPECT_EQ(store.integer("SELECT customer_id FROM ticket_customers WHERE ticket_id = ?", {newId}), store.guest2);
    // One split leaves two audit entries, covering both the ticket split and the one created.
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM audit_log WHERE action IN ('split_into', 'split_from')"), 2);

    // Four refusals with different causes: the guest already has a ticket, index 0 is the booker,
    // index 7 is no guest of the booking, and a split-off ticket cannot be split again.
    EXPECT_EQ(store.errorOf(store.split(2)), "guest_already_split");
    EXPECT_EQ(store.errorOf(store.split(0)), "cannot_split_booker");
    EXPECT_EQ(store.errorOf(store.split(7)), "invalid_guest");
    EXPECT_EQ(store.errorOf(store.split(1, newId)), "ticket_not_party");

    // "all" passes over the guest already split and splits the others.
    const Reply all = store.split("all");
    ASSERT_EQ(all.status, 200) << all.raw;
    // Only guest 1 is left to move, with one cut. After that a further "all" finds nobody and is
    // refused instead of succeeding with zero lines.
    EXPECT_EQ(all.body["movedLines"], 1);
    EXPECT_EQ(store.errorOf(store.split("all")), "nothing_to_split");
}

TEST(TicketSplit, ARefusalForALaterGuestRollsBackTheEarlierOnes) {
    TicketPartyStore store;
    // Guest 2's new ticket collides with a live ticket of the booking written meanwhile.
    store.db->execute(
        "CREATE TEMP TRIGGER split_collides BEFORE INSERT ON tickets WHEN NEW.guest_index = 2 "
        "BEGIN SELECT RAISE(ABORT, 'UNIQUE constraint failed: index ux_tickets_one_per_appointment'); END");
    const auto before = store.count("tickets");
    const Reply r = store.split("all");
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(store.errorOf(r), "guest_already_split");
    EXPECT_EQ(store.count("tickets"), before) << "guest 1's ticket is rolled back too";
    // Guest 1's line must be back on the main ticket as well, which restores the full seven.
    EXPECT_EQ(store.linesOn(store.mainTicket), 7);
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'split%'"), 0);

    // With the trigger gone, the payment alone has to cause the next refusal.
    store.db->execute("DROP TRIGGER split_collides");
    store.insert("INSERT INTO payments (ticket_id, method, amount, paid_at) VALUES (?, 'cash', 5, 0)",
                 {store.mainTicket});
    EXPECT_EQ(store.errorOf(store.split("all")), "ticket_has_checkout_data");
    EXPECT_EQ(store.count("tickets"), before);
}

TEST(TicketMerge, MovesEveryLineAndClosesTheSource) {
    TicketPartyStore store;
    // The blanks around the note must be trimmed on merging, as the combined text below shows.
    const auto source = store.createTicket({{"services", {{{"serviceId", store.cutId}}}}, {"notes", "  allergic  "}});
    const auto sourceNumber = store.integer("SELECT order_number FROM tickets WHERE id = ?", {source});
    store.db->execute("UPDATE tickets SET notes = 'regular' WHERE id = ?", {store.mainTicket});
    const Reply r = store.post(splitMergePath(source, "/merge"), {{"targetTicketId", store.mainTicket}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body.dump(), nlohmann::ordered_json({{"ok", true}, {"movedLines", 1}}).dump());
    EXPECT_EQ(store.text("SELECT status FROM tickets WHERE id = ?", {source}), "merged");
    EXPECT_EQ(store.integer("SELECT merged_into_ticket_id FROM tickets WHERE id = ?", {source}), store.mainTicket);
    // The target's own note comes first, then a new line with the source's order number and its
    // note, so the origin of the text stays visible.
    EXPECT_EQ(store.text("SELECT notes FROM tickets WHERE id = ?", {store.mainTicket}),
              "regular\n#" + std::to_string(sourceNumber) + ": allergic");
    // The party's seven lines plus the one cut from the source.
    EXPECT_EQ(store.linesOn(store.mainTicket), 8);

    EXPECT_EQ(store.errorOf(store.post(splitMergePath(source, "/merge"), {{"targetTicketId", store.mainTicket}})),
              "already_merged");
    EXPECT_EQ(
        store.errorOf(store.post(splitMergePath(store.mainTicket, "/merge"), {{"targetTicketId", store.mainTicket}})),
        "same_ticket");
}

TEST(TicketMerge, ABatchIsAllOrNothing) {
    TicketEditStore store;
    const auto target = store.createTicket();
    const auto a = store.createTicket({{"services", {{{"serviceId", store.cutId}}}}});
    const auto b = store.createTicket({{"services", {{{"serviceId", store.cutId}}}}});
    const auto closed = store.createTicket({{"services", {{{"serviceId", store.cutId}}}}});
    store.db->execute("UPDATE tickets SET status = 'completed' WHERE id = ?", {closed});
    const auto path = splitMergePath(target, "/merge-from");

    // The closed ticket comes last, after two that could be merged. The reply names it, and the
    // checks below show that neither of the others was touched.
    const Reply refused = store.post(path, {{"sourceTicketIds", {a, b, closed}}});
    EXPECT_EQ(refused.body.dump(), nlohmann::ordered_json({{"error", "ticket_closed"}, {"ticketId", closed}}).dump());
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM tickets WHERE status = 'merged'"), 0);
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {target}), 0);

    // Twenty-one different positive ids from 100 to 120. They are well formed and removing
    // duplicates would not shorten the list, so its length is what gets refused.
    std::vector<std::int64_t> tooMany(21);
    for (std::size_t i = 0; i < tooMany.size(); ++i)
        tooMany[i] = 100 + static_cast<std::int64_t>(i);
    // Besides the empty and the overlong list, a single bad element spoils the request: text, a
    // fraction, a number too large for an integer, or zero.
    for (const json& bad : {json::array(), json(tooMany), json::array({a, "7"}), json::array({a, 3.7}),
                            json::array({a, 1e300}), json::array({a, 0})})
        EXPECT_EQ(store.errorOf(store.post(path, {{"sourceTicketIds", bad}})), "invalid_sources") << bad.dump();
    // Sent through call as raw text because the first two are not JSON at all. The third parses,
    // but it is an array where an object is needed.
    for (const char* unreadable : {"", "{\"sourceTicketIds\": [", "[1]"}) {
        const Reply r = store.call("POST", path, unreadable, store.cashierToken);
        EXPECT_EQ(r.status, 400) << unreadable;
        EXPECT_EQ(r.raw, R"({"error":"invalid_sources","field":"sourceTicketIds"})") << "no parser text in the reply";
    }
    // The target may not be among its own sources. Ticket a stays unmerged, as the final merge
    // still moves its line.
    EXPECT_EQ(store.post(path, {{"sourceTicketIds", {a, target}}}).body["ticketId"], target);

    // Ticket a is listed twice but merged once, giving two moved lines and not three or an
    // already_merged error.
    const Reply done = store.post(path, {{"sourceTicketIds", {a, a, b}}});
    ASSERT_EQ(done.status, 200) << done.raw;
    EXPECT_EQ(done.body["movedLines"], 2);
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {target}), 2);
}

TEST(TicketMerge, RefusesAcrossSessionsAndCheckoutMoney) {
    TicketEditStore store;
    const auto early = store.createTicket({{"services", {{{"serviceId", store.cutId}}}}});
    // Opening a new session between the two creations puts the tickets into different sessions.
    store.openSession();
    const auto late = store.createTicket();
    EXPECT_EQ(store.errorOf(store.post(splitMergePath(early, "/merge"), {{"targetTicketId", late}})),
              "different_session");

    const auto paid = store.createTicket();
    const auto source = store.createTicket({{"services", {{{"serviceId", store.cutId}}}}});
    store.insert("INSERT INTO payments (ticket_id, method, amount, paid_at) VALUES (?, 'cash', 5, 0)", {paid});
    // Despite its name, source is the receiving ticket here, since the path of "/merge-from" holds
    // the target. The payment sits on the ticket to be pulled in, and the error names that one.
    const Reply r = store.post(splitMergePath(source, "/merge-from"), {{"sourceTicketIds", {paid}}});
    EXPECT_EQ(r.body.dump(), nlohmann::ordered_json({{"error", "ticket_has_checkout_data"}, {"ticketId", paid}}).dump());
    EXPECT_EQ(store.post(splitMergePath(source, "/merge"), {{"targetTicketId", 9999}}).status, 404);
}

} // namespace
} // namespace glimmerpad::test

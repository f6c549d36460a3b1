/*
 * Changes the guests and service lines of existing appointments through PATCH and checks the
 * reply, the error codes and the stored rows. PartyStore books a party of two and wraps a change
 * as a "guest" or "line" member, so each test states just the action. The tests follow seats as
 * they are added, named, linked and removed, and follow the end time as lines change. Steps build
 * on each other: a removed seat or a changed status decides what the next call may do.
 */
#include "core/appointments/appointment_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

struct PartyStore : ApptStore {
    // Books Chloe at seat 0 with Anna and a guest at seat 1 with Cara, both at 13:00. The guest is
    // sent without a customer id, so the seat gets a placeholder customer that later tests look
    // up, rename or replace.
    std::int64_t party(int day = 13) {
        return book(chloe, apptAt(day, 13),
                    {line(cut, anna), {{"serviceId", cut}, {"staffId", cara}, {"guestIndex", 1}}},
                    {{"guests", {{{"guestIndex", 1}}}}});
    }
    Reply guest(std::int64_t id, json change) { return patch(id, {{"guest", std::move(change)}}); }
    Reply lineChange(std::int64_t id, json change) { return patch(id, {{"line", std::move(change)}}); }
    // Returns the raw reply and asserts nothing, because callers use it to probe whether Cara is
    // free: 409 while she is taken, 201 once she is not.
    Reply bookCara(const std::string& start) {
        return post("/api/appointments", {{"customerId", dan}, {"scheduledAt", start}, {"services", {line(cut, cara)}}});
    }
};

TEST(AppointmentGuests, ARemovedGuestFreesTheirTechnician) {
    PartyStore store;
    const auto id = store.party();
    // Proves that Cara is taken before the removal; without this, the 201 further down would show
    // nothing.
    EXPECT_EQ(store.bookCara(apptAt(13, 13)).status, 409);
    EXPECT_EQ(store.errorOf(store.guest(id, {{"action", "remove"}, {"guestIndex", 0}})), "cannot_remove_booker");
    const Reply removed = store.guest(id, {{"action", "remove"}, {"guestIndex", 1}});
    ASSERT_EQ(removed.status, 200) << removed.raw;
    EXPECT_EQ(removed.body["partySize"], 1);
    // The next index stays 2 although one person is left, because seat 1 is used up for good.
    EXPECT_EQ(removed.body["nextGuestIndex"], 2);
    EXPECT_EQ(removed.body["services"].size(), 1u);
    EXPECT_EQ(store.bookCara(apptAt(13, 13)).status, 201);
    // Removing the same seat again is an error and not a silent success.
    EXPECT_EQ(store.errorOf(store.guest(id, {{"action", "remove"}, {"guestIndex", 1}})), "invalid_guests");
}

TEST(AppointmentGuests, AddsAGuestAtTheNextSeatNeverReusingARemovedOne) {
    PartyStore store;
    const auto id = store.party();
    ASSERT_EQ(store.guest(id, {{"action", "remove"}, {"guestIndex", 1}}).status, 200);
    // The guest row outlives the removal, so the customer of the given-up seat can still be read
    // from it.
    const auto removedCustomer = store.integer("SELECT customer_id FROM appointment_guests WHERE appointment_id = ?", {id});
    // Turns the placeholder into an ordinary customer, since a placeholder is refused as a
    // customerId, as one of the cases below shows.
    store.db->execute("UPDATE customers SET name = 'Gail', is_guest = 0 WHERE id = ?", {removedCustomer});
    struct Case {
        const char* name;
        json change;
        const char* error;
        // Left null where the reply is expected to carry no "field" member; the loop then compares
        // against an empty string.
        const char* field = nullptr; // the member the refusal names
    };
    const json one = json::array({store.line(store.cut, store.ben)});
    const Case refused[] = {
        {"four services", {{"action", "add"}, {"services", {one[0], one[0], one[0], one[0]}}}, "too_many_services_per_group_guest"},
        {"no services", {{"action", "add"}, {"services", json::array()}}, "invalid_guests", "guest.services"},
        {"a service of no staff", {{"action", "add"}, {"services", {{{"serviceId", store.cut}}}}}, "invalid_guests",
         "guest.services[0].staffId"},
        {"the booker", {{"action", "add"}, {"services", one}, {"customerId", store.chloe}}, "invalid_guests", "guest.customerId"},
        {"a placeholder", {{"action", "add"}, {"services", one}, {"customerId", store.placeholder("Someone")}}, "invalid_guests",
         "guest.customerId"},
        {"timing on computed lines", {{"action", "add"}, {"services", one}, {"timing", {{{"startOffsetMin", 0}}}}}, "invalid_timing",
         "guest.timing"},
        {"an unknown action", {{"action", "swap"}}, "invalid_guests", "guest.action"},
        {"a guest that is no object", "Dan", "invalid_guests", "guest"},
    };
    // Taken after the table is built, because one entry calls store.placeholder while the table is
    // being filled. Taken earlier, it could count that customer as a change made by a refused
    // request.
    const auto before = store.footprint();
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const Reply r = store.guest(id, c.change);
        EXPECT_EQ(r.status, 400) << r.raw;
        EXPECT_EQ(store.errorOf(r), c.error);
        EXPECT_EQ(r.body.value("field", ""), c.field ? c.field : "") << r.raw;
    }
    EXPECT_EQ(store.footprint(), before);
    // The customer of a removed guest may come back, at a new seat.
    const Reply back = store.guest(id, {{"action", "add"}, {"services", one}, {"customerId", removedCustomer}});
    ASSERT_EQ(back.status, 200) << back.raw;
    // The removed guest is not listed, so the returning customer comes first in the array, at seat
    // 2 and not at the old seat 1.
    EXPECT_EQ(back.body["guests"][0]["guestIndex"], 2);
    const Reply placeholder = store.guest(id, {{"action", "add"}, {"services", {store.line(store.cut, store.cara)}}});
    ASSERT_EQ(placeholder.status, 200) << placeholder.raw;
    EXPECT_EQ(placeholder.body["guests"][1]["guestIndex"], 3);
    // The default name counts people from one while seats count from zero, so seat 3 becomes
    // "Guest 4".
    EXPECT_EQ(placeholder.body["guests"][1]["customerName"], "Guest 4");
    EXPECT_EQ(placeholder.body["nextGuestIndex"], 4);
    // Every guest starts at 13:00, and Ben already serves guest 2 then.
    const Reply clash = store.guest(id, {{"action", "add"}, {"services", {store.line(store.colour, store.ben)}}});
    EXPECT_EQ(store.errorOf(clash), "staff_overlap_in_order");
    store.db->execute("UPDATE appointments SET status = 'checked_in' WHERE id = ?", {id});
    EXPECT_EQ(store.errorOf(store.guest(id, {{"action", "add"}, {"services", one}})), "invalid_status");
    // The same unknown action got 400 in the table above. Here it gets 409, because the status is
    // judged before the action.
    EXPECT_EQ(store.guest(id, {{"action", "swap"}}).status, 409);
}

TEST(AppointmentGuests, NamingAndLinkingSeats) {
    PartyStore store;
    const auto id = store.party();
    const auto seat = store.integer("SELECT customer_id FROM appointment_guests WHERE appointment_id = ?", {id});
    // Gives the seat a phone that the rename below does not send, to show that an omitted member
    // keeps its stored value.
    store.db->execute("UPDATE customers SET phone = '5550111' WHERE id = ?", {seat});
    EXPECT_EQ(store.errorOf(store.guest(id, {{"action", "set"}, {"guestIndex", 0}, {"name", "Zed"}})), "invalid_guests")
        << "a real booker is never renamed";
    // The padded name and the mixed-case email show the clean-up: both are trimmed, and the email
    // is also put in lower case.
    ASSERT_EQ(store.guest(id, {{"action", "set"}, {"guestIndex", 1}, {"name", " Fay "}, {"email", " FAY@Example.com "}}).status, 200);
    EXPECT_EQ(store.text("SELECT name FROM customers WHERE id = ?", {seat}), "Fay");
    EXPECT_EQ(store.text("SELECT email FROM customers WHERE id = ?", {seat}), "fay@example.com");
    EXPECT_EQ(store.text("SELECT phone FROM customers WHERE id = ?", {seat}), "5550111") << "a phone not sent stays";
    // Naming the seat turns its placeholder into a real customer, while the appointment's version
    // stays at 0.
    EXPECT_EQ(store.integer("SELECT is_guest FROM customers WHERE id = ?", {seat}), 0);
    EXPECT_EQ(store.integer("SELECT version FROM appointments WHERE id = ?", {id}), 0);

    // Frees Anna and Cara at 13:00 on the 13th, which the second party needs because it is booked
    // with the same staff and time.
    store.db->execute("UPDATE appointments SET status = 'cancelled' WHERE id = ?", {id});
    const auto second = store.party();
    const auto placeholder = store.integer("SELECT customer_id FROM appointment_guests WHERE appointment_id = ?", {second});
    // Chloe is already the booker, so she cannot take a guest seat in the same party as well.
    EXPECT_EQ(store.errorOf(store.guest(second, {{"action", "link"}, {"guestIndex", 1}, {"customerId", store.chloe}})), "invalid_guests");
    ASSERT_EQ(store.guest(second, {{"action", "link"}, {"guestIndex", 1}, {"customerId", store.dan}}).status, 200);
    EXPECT_EQ(store.appointment(second)["guests"][0]["customerName"], "Dan");
    EXPECT_FALSE(store.isNull("SELECT deleted_at FROM customers WHERE id = ?", {placeholder})) << "the unused placeholder retires";
}

TEST(AppointmentGuests, LinkingACheckedInGuestMovesTheirOpenTicketLines) {
    PartyStore store;
    const auto id = store.party();
    const auto seat = store.integer("SELECT customer_id FROM appointment_guests WHERE appointment_id = ?", {id});
    const Reply in = store.patch(id, {{"status", "checked_in"}});
    ASSERT_EQ(in.status, 200) << in.raw;
    const auto ticket = in.body["ticketId"].get<std::int64_t>();
    // A pending gift card deduction on the ticket blocks the link with "egift_lock". Deleting the
    // row lets the same request through, which shows that the deduction was the sole obstacle.
    store.insert("INSERT INTO egift_deductions (ticket_id, operation_key, masked_card_ref, status, amount_cents, created_at, "
                 "updated_at) VALUES (?, 'op-1', '****1234', 'pending', 100, 0, 0)",
                 {ticket});
    EXPECT_EQ(store.errorOf(store.guest(id, {{"action", "link"}, {"guestIndex", 1}, {"customerId", store.dan}})), "egift_lock");
    store.db->execute("DELETE FROM egift_deductions");
    ASSERT_EQ(store.guest(id, {{"action", "link"}, {"guestIndex", 1}, {"customerId", store.dan}}).status, 200);
    // The guest's one ticket line now belongs to Dan, and none is left under the placeholder on
    // any ticket.
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ? AND customer_id = ?", {ticket, store.dan}), 1);
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM ticket_services WHERE customer_id = ?", {seat}), 0);
}

TEST(AppointmentLines, AddRemoveAndReplaceRecomputeTheEnd) {
    PartyStore store;
    const auto id = store.book(store.chloe, apptAt(13, 10), {store.line(store.cut, store.anna)});
    // Sets a hand-made length of 50 minutes, so the first successful change can show that the
    // override is dropped and the end computed again.
    store.db->execute("UPDATE appointments SET override_minutes = 50, end_at = ? WHERE id = ?", {apptSecs(13, 10, 50), id});
    EXPECT_EQ(store.errorOf(store.lineChange(id, {{"action", "add"}, {"guestIndex", 1}, {"serviceId", store.cut}, {"staffId", store.ben}})),
              "invalid_guests");
    EXPECT_EQ(store.errorOf(store.lineChange(id, {{"action", "add"}, {"guestIndex", 0}, {"serviceId", store.cut}, {"staffId", store.ben}, {"startOffsetMin", 0}})),
              "invalid_timing");
    const Reply added = store.lineChange(id, {{"action", "add"}, {"guestIndex", 0}, {"serviceId", store.colour}, {"staffId", store.ben}});
    ASSERT_EQ(added.status, 200) << added.raw;
    // Lines run one after another: a cut of 30 minutes and a colour of 60 from 10:00 end at 11:30.
    EXPECT_EQ(added.body["endAt"], apptAt(13, 11, 30));
    EXPECT_EQ(added.body["overrideMinutes"], nullptr);
    const auto lines = store.lineIds(id);
    const auto version = store.integer("SELECT version FROM appointments WHERE id = ?", {id});
    // No staffId is sent, so the line keeps Ben. Nothing differs from what is stored, and the
    // version must not move.
    EXPECT_EQ(store.lineChange(id, {{"action", "replace"}, {"lineId", lines[1]}, {"serviceId", store.colour}}).status, 200);
    EXPECT_EQ(store.integer("SELECT version FROM appointments WHERE id = ?", {id}), version) << "the same service and staff";
    const Reply replaced = store.lineChange(id, {{"action", "replace"}, {"lineId", lines[1]}, {"serviceId", store.perm}, {"staffId", store.cara}});
    // The perm counts 45 minutes where the colour had 60, so the end moves from 11:30 to 11:15.
    // Removing the cut then brings it to 10:45.
    EXPECT_EQ(replaced.body["endAt"], apptAt(13, 11, 15));
    EXPECT_EQ(replaced.body["services"][1]["staffName"], "Cara");
    const Reply removed = store.lineChange(id, {{"action", "remove"}, {"lineId", lines[0]}});
    EXPECT_EQ(removed.body["endAt"], apptAt(13, 10, 45));
    EXPECT_EQ(store.errorOf(store.lineChange(id, {{"action", "remove"}, {"lineId", lines[1]}})), "last_service_of_order");
    // This line is already gone, so its id is unknown to the order, which is a different refusal
    // from that for the last remaining line.
    EXPECT_EQ(store.errorOf(store.lineChange(id, {{"action", "remove"}, {"lineId", lines[0]}})), "invalid_edit_line");
    // One line is left, so seven adds bring the seat to eight and the next one is refused. Anna
    // can do all of them because they follow each other in time.
    json nine = {{"action", "add"}, {"guestIndex", 0}, {"serviceId", store.cut}, {"staffId", store.anna}};
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(store.lineChange(id, nine).status, 200);
    EXPECT_EQ(store.errorOf(store.lineChange(id, nine)), "too_many_services_per_guest");

    const auto party = store.party(14);
    const auto partyLines = store.lineIds(party);
    // A guest must keep at least one line, while the booker may have none as long as the order
    // still has a line.
    EXPECT_EQ(store.errorOf(store.lineChange(party, {{"action", "remove"}, {"lineId", partyLines[1]}})), "last_service_of_guest");
    EXPECT_EQ(store.lineChange(party, {{"action", "remove"}, {"lineId", partyLines[0]}}).status, 200) << "the booker's last line may go";
    store.db->execute("UPDATE appointments SET status = 'checked_in' WHERE id = ?", {party});
    // An unknown action on a checked-in visit is refused for its status, so here too the status is
    // judged first.
    EXPECT_EQ(store.errorOf(store.lineChange(party, {{"action", "nonsense"}})), "invalid_status");
}

} // namespace
} // namespace glimmerpad::test

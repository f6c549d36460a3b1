/*
 * Checks which names and customers a ticket counts as a visit for, against rows written to an
 * in-memory database. Each test builds its own store, inserts tickets with their lines and links,
 * then asks the loaders or runs the SQL fragments directly. The party test depends on its order,
 * since later checks change the status and customer rows that earlier ones read.
 */
#include "core/sales/ticket_visits.h"

#include "core/tickets/ticket_read_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::network {
namespace {

using test::ticketReadSecs;
using test::TicketRows;

// The rows helper is built from the database, and members initialise in declaration order, so db
// has to stay first.
struct VisitsStore {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    TicketRows rows{*db};
};

TEST(TicketVisitLines, NamesPerTicketAndPerPartyMember) {
    VisitsStore s;
    auto& r = s.rows;
    const auto ada = r.customer("Ada");
    const auto bo = r.customer("Bo");
    const auto grace = r.staff("Grace");
    const auto linus = r.staff("Linus");
    const auto ticket = r.ticket("completed");
    r.assign(r.serviceLine(ticket, 1, 40, {{"customer_id", ada}, {"service_name", std::string("Cut")}}), grace);
    r.assign(r.serviceLine(ticket, 2, 30, {{"customer_id", bo}, {"service_name", std::string("Color")}}), linus);
    r.productLine(ticket, 1, 15, 1, {{"product_name", std::string("Shampoo")}});
    for (int i = 0; i < 2; ++i)
        r.insert("ticket_gift_cards", {{"ticket_id", ticket}, {"code", "GC-" + std::to_string(i)}, {"amount", 20.0}});

    const VisitLines all = loadVisitLines(*s.db, {ticket});
    // Both gift cards appear although their labels are equal, so names are not deduplicated. The
    // vector also fixes the order: services, then products, then gift cards.
    EXPECT_EQ(all.services.at(ticket), (std::vector<std::string>{"Cut", "Color", "Shampoo", "Gift Card", "Gift Card"}));
    EXPECT_EQ(all.staff.at(ticket).size(), 2u);

    // Passing a customer narrows both maps to that person's service line; the product and gift
    // cards, inserted here without a customer, drop out.
    const VisitLines mine = loadVisitLines(*s.db, {ticket}, bo);
    EXPECT_EQ(mine.services.at(ticket), std::vector<std::string>{"Color"});
    EXPECT_EQ(mine.staff.at(ticket), std::vector<std::string>{"Linus"});
    EXPECT_TRUE(loadVisitLines(*s.db, {}).services.empty());
}

TEST(TicketPartyGuestVisits, OnlyRealGuestsWithoutATicketOfTheirOwn) {
    VisitsStore s;
    auto& r = s.rows;
    const auto booker = r.customer("Booker");
    const auto guest = r.customer("Guest");
    const auto placeholder = r.customer("Guest 2", {{"is_guest", std::int64_t{1}}});
    const auto appointment = r.insert("appointments", {{"customer_id", booker},
                                                       {"scheduled_at", ticketReadSecs(2025, 1, 15)},
                                                       {"status", std::string("checked_in")}});
    std::int64_t index = 1;
    for (auto c : {guest, placeholder})
        r.insert("appointment_guests", {{"appointment_id", appointment}, {"guest_index", index++}, {"customer_id", c}});
    const auto shared = r.ticket("completed", {{"appointment_id", appointment}});
    // The booker is linked to the ticket while both lines name other people, which makes this a
    // shared party ticket.
    r.link(shared, booker);
    r.serviceLine(shared, 1, 40, {{"customer_id", guest}});
    r.serviceLine(shared, 1, 40, {{"customer_id", placeholder}});

    EXPECT_EQ(partyGuestVisitorIds(*s.db, shared), std::vector<std::int64_t>{guest});
    EXPECT_EQ(guestVisitPayerName(*s.db, shared), "Booker");

    // The same rule embedded in a customer's visit query.
    const std::string visits = "SELECT t.id FROM tickets t WHERE " + customerVisitTicketSql();
    // The fragment has two placeholders, and the customer id is bound to both.
    EXPECT_EQ(s.db->select(visits, {guest, guest}).size(), 1u);
    EXPECT_EQ(s.db->select(visits, {placeholder, placeholder}).size(), 0u);
    const std::string lines = "SELECT ts.id FROM ticket_services ts WHERE " + customerVisitLineSql();
    EXPECT_EQ(s.db->select(lines, {guest, guest, guest}).size(), 1u);
    // The booker gets both lines although neither names them, while the guest above gets just
    // their own.
    EXPECT_EQ(s.db->select(lines, {booker, booker, booker}).size(), 2u);

    // A live ticket of the guest's own for the appointment takes the visit; voiding it gives it back.
    const auto own = r.ticket("waiting", {{"appointment_id", appointment}, {"guest_index", std::int64_t{1}}});
    r.link(own, guest);
    EXPECT_TRUE(partyGuestVisitorIds(*s.db, shared).empty());
    s.db->execute("UPDATE tickets SET status = 'voided' WHERE id = ?", {own});
    EXPECT_EQ(partyGuestVisitorIds(*s.db, shared), std::vector<std::int64_t>{guest});

    // No payer for a placeholder or a blank name.
    s.db->execute("UPDATE customers SET name = '   ' WHERE id = ?", {booker});
    EXPECT_FALSE(guestVisitPayerName(*s.db, shared));
    const auto other = r.ticket("completed");
    r.link(other, placeholder);
    // This name is not blank, so the is_guest flag alone rules the payer out.
    EXPECT_FALSE(guestVisitPayerName(*s.db, other));
}

} // namespace
} // namespace glimmerpad::network

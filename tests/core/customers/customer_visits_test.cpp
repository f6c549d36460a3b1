/*
 * Checks the visit list of a customer and the spend summary built from the same kind of tickets. A
 * visit is either the customer's own completed ticket or a guest place on a booking whose ticket
 * someone else pays. The two are reported differently: a guest visit names its payer and shows no
 * amount. Tickets are given chosen update times, because these decide the order of the visits and
 * which date range they fall into.
 */
#include "core/customers/customer_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::ordered_json;

namespace {

// A completed ticket of `customer`, last updated at `at`, with one service line.
std::int64_t visitTicket(CustomerServer& s, std::int64_t customer, std::int64_t at, const std::string& service,
                         double price = 30, std::optional<std::int64_t> staff = std::nullopt) {
    const auto ticket = s.rows.ticket("completed", {{"updated_at", at}, {"subtotal", price}, {"total", price}});
    // The link makes the customer the owner of the ticket; the customer on the line below only
    // says who had the service.
    s.rows.link(ticket, customer);
    const auto line = s.rows.serviceLine(ticket, 1, price, {{"service_name", service}, {"customer_id", customer}});
    // Without a staff member the line stays unassigned, so the visit adds no staff name that a
    // search could match.
    if (staff)
        s.rows.assign(line, *staff);
    return ticket;
}

// The ids stay in reply order, so comparing them with a list also checks that the newest visit
// comes first.
std::vector<std::int64_t> visitTicketIds(const nlohmann::ordered_json& reply) {
    std::vector<std::int64_t> out;
    for (const auto& row : reply["rows"])
        out.push_back(row["ticketId"]);
    return out;
}

} // namespace

// Sets Ada up with two visits on 1 March 2025: a full ticket of her own and a guest place at Bea's
// party. The members build on each other in declaration order: the shared tickets need the store
// in s, ada comes from those tickets, and path contains her id.
struct CustomerVisits : testing::Test {
    CustomerServer s;
    SharedTicketFixtures fx{*s.db};
    std::int64_t ada = fx.customer;
    std::string path = "/api/customers/" + std::to_string(ada) + "/visits";
    // The helper is given hours and minutes only, so 59 is added to reach 23:59:59, the last
    // second of the day.
    std::int64_t lastOfMarch1 = ticketReadSecs(2025, 3, 1, 23, 59) + 59;
    std::int64_t partyTicket = 0;

    void SetUp() override {
        // Moves the ready-made ticket to the very end of the day, where a range that stopped at
        // the start of its last day would miss it.
        s.db->execute("UPDATE tickets SET updated_at = ? WHERE id = ?", {lastOfMarch1, fx.completedFull});
        // The names the lines were sold under, which a visit lists.
        s.db->execute("UPDATE ticket_services SET service_name = 'Cut' WHERE ticket_id = ?", {fx.completedFull});
        s.db->execute("UPDATE ticket_products SET product_name = 'Shampoo' WHERE ticket_id = ?", {fx.completedFull});
        // Ada as guest 1 of Bea's party: the party's ticket is Bea's, Ada's own line is on it.
        const auto bea = s.customer("Bea");
        const auto kim = s.rows.staff("Kim");
        const auto appointment = s.appointment(bea, ticketReadSecs(2025, 3, 1, 9), "completed");
        s.guest(appointment, 1, ada);
        partyTicket = s.rows.ticket("completed", {{"appointment_id", appointment},
                                                  {"updated_at", ticketReadSecs(2025, 3, 1, 10)},
                                                  {"total", 70.0}});
        // The ticket is linked to Bea alone. Ada reaches it only through her guest place on the
        // appointment, and her line carries her own id.
        s.rows.link(partyTicket, bea);
        s.rows.serviceLine(partyTicket, 1, 40, {{"service_name", std::string("Cut")}, {"customer_id", bea}});
        s.rows.assign(
            s.rows.serviceLine(partyTicket, 2, 30, {{"service_name", std::string("Brow")}, {"customer_id", ada}}), kim);
        // Bea pays the whole 70, her own 40 and Ada's 30, which is why Ada's visit shows neither
        // an amount nor a payment method.
        s.rows.payment(partyTicket, "cash", 70.0);
    }
};

TEST_F(CustomerVisits, ADayRangeIncludesTheLastDayAndAGuestVisitNamesItsPayer) {
    // This visit ends one second before the range begins, and the next is at the first second
    // after it, so an error of one second at either end would add a row.
    const auto before = visitTicket(s, ada, ticketReadSecs(2025, 2, 28, 23, 59) + 59, "Pedicure");
    const auto after = visitTicket(s, ada, ticketReadSecs(2025, 3, 2, 0, 0), "Manicure");
    const auto reply = s.get(path + "?from=2025-03-01&to=2025-03-01").body;
    EXPECT_EQ(reply["total"], 2);
    // Ada's own ticket at 23:59:59 comes before the party's at 10:00.
    EXPECT_EQ(visitTicketIds(reply), (std::vector<std::int64_t>{fx.completedFull, partyTicket}));

    const auto& own = reply["rows"][0];
    EXPECT_EQ(memberNames(own), (std::vector<std::string>{"ticketId", "visitDate", "serviceNames", "staffNames",
                                                          "payMethods", "totalAmount", "isGuestVisit", "paidBy"}));
    EXPECT_EQ(own["visitDate"], "2025-03-01T23:59:59.000");
    EXPECT_EQ(own["serviceNames"], json::array({"Cut", "Shampoo", "Gift Card"}));
    EXPECT_EQ(own["staffNames"], json::array({"Grace"}));
    EXPECT_EQ(own["payMethods"], json::array({"card", "package"}));
    EXPECT_EQ(own["totalAmount"].dump(), "82.0") << "the ticket list's amount";
    EXPECT_FALSE(own["isGuestVisit"].get<bool>());
    EXPECT_TRUE(own["paidBy"].is_null());

    const auto& guest = reply["rows"][1];
    EXPECT_TRUE(guest["isGuestVisit"].get<bool>());
    EXPECT_EQ(guest["paidBy"], "Bea");
    EXPECT_EQ(guest["totalAmount"].dump(), "0.0");
    EXPECT_EQ(guest["payMethods"], json::array());
    EXPECT_EQ(guest["serviceNames"], json::array({"Brow"})) << "only the guest's own lines";
    EXPECT_EQ(guest["staffNames"], json::array({"Kim"}));

    // The visit at exactly midnight on 2 March is found, so the start of a range is inclusive.
    EXPECT_EQ(visitTicketIds(s.get(path + "?from=2025-03-02").body), (std::vector<std::int64_t>{after}));
    // The time in the limit is ignored: 08:00 still lets in the visit at 23:59:59 on that day.
    EXPECT_EQ(visitTicketIds(s.get(path + "?to=2025-02-28T08:00:00").body), (std::vector<std::int64_t>{before}));
    // All four visits are counted: the two from the fixture and the two added here.
    EXPECT_EQ(s.get(path + "?from=someday").body["total"], 4) << "a range that does not parse is ignored";
}

TEST_F(CustomerVisits, SearchLimitsAndPaymentMethods) {
    // The name is chosen because it contains "gel", so a search for that text finds one visit by
    // its service and the other by its staff member.
    const auto angela = s.rows.staff("Angela");
    const auto gel = visitTicket(s, ada, ticketReadSecs(2025, 4, 1), "Gel Manicure");
    const auto byAngela = visitTicket(s, ada, ticketReadSecs(2025, 4, 2), "Pedicure", 30, angela);
    // Only methods that really paid something are to be listed, each once. Cash is used twice, the
    // gift card pays 0, and the voucher's 5 is cancelled out by its adjustment of -5, which leaves
    // cash and credit_card.
    s.rows.payment(gel, "cash", 20.0);
    s.rows.payment(gel, "credit_card", 10.0);
    s.rows.payment(gel, "cash", 5.0);
    s.rows.payment(gel, "gift_card", 0.0);
    s.rows.payment(gel, "custom:Voucher", 5.0, {{"adjustment", -5.0}});

    const auto found = s.get(path + "?q=%20GEL%20").body;
    EXPECT_EQ(found["total"], 2) << "a service name or a staff name, in any letter case";
    EXPECT_EQ(visitTicketIds(found), (std::vector<std::int64_t>{byAngela, gel}));
    EXPECT_EQ(found["rows"][1]["payMethods"], json::array({"cash", "credit_card"}));

    struct Case {
        const char* query;
        std::size_t rows;
    };
    // Values out of range are adjusted, not refused: a limit of 0 still gives one row, an offset
    // of -5 starts at the beginning, and a limit that is no number falls back to a default that
    // holds all four. With offset 3 only the last of four rows is left.
    const Case cases[] = {{"limit=0", 1}, {"limit=2&offset=-5", 2}, {"limit=abc", 4}, {"limit=500&offset=3", 1},
                          {"offset=9", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const auto r = s.get(path + "?" + c.query).body;
        // The total counts every matching visit, whatever part of them is returned, even when the
        // offset lies past the end.
        EXPECT_EQ(r["total"], 4);
        EXPECT_EQ(r["rows"].size(), c.rows);
    }
    EXPECT_EQ(s.get("/api/customers/9999/visits").raw, R"({"total":0,"rows":[]})");
}

TEST(CustomerSpendSummary, FiguresOfOwnAndGuestVisits) {
    CustomerServer s;
    // The stored spend deliberately differs from what the tickets below add up to, so the summary
    // can be seen to report the customer's own column.
    const auto ann = s.customer("Ann", {{"total_spend", 1234.5}, {"last_visit_at", ticketReadSecs(2025, 5, 1)}});
    const auto bea = s.customer("Bea");
    const auto grace = s.rows.staff("Grace");
    const auto linus = s.rows.staff("Linus");
    // 45 visits: the 4 newest two Manicures and two Pedicures (Pedicure first in the store), the rest Brows.
    std::int64_t at = ticketReadSecs(2025, 1, 1);
    // Each ticket is one second later than the one before, so the order is definite and the Brows
    // are the oldest.
    for (int i = 0; i < 41; ++i)
        visitTicket(s, ann, at++, "Brow", 10, linus);
    visitTicket(s, ann, at++, "Pedicure", 35, grace);
    visitTicket(s, ann, at++, "Pedicure", 35, grace);
    const auto manicure = visitTicket(s, ann, at++, "Manicure", 25, grace);
    const auto newest = visitTicket(s, ann, at++, "Manicure", 25, grace);
    // Makes the newest Manicure look paid for by a package: nothing is charged now, and the
    // earlier price of 28 is kept in its own column.
    s.db->execute("UPDATE ticket_services SET price = 0, pre_redeem_price = 28 WHERE ticket_id = ?", {newest});
    // Two pieces at 12.50 each give the 25.0 expected for products.
    s.rows.productLine(manicure, 1, 12.5, 2);

    // A guest place on Bea's party: counts as a visit and for favourites, not for spend by kind.
    const auto party = s.appointment(bea, ticketReadSecs(2025, 5, 1), "completed");
    s.guest(party, 1, ann);
    // The extra 100 seconds make the guest visit the newest of all, so it must lead the recent
    // visits.
    const auto shared = s.rows.ticket("completed", {{"appointment_id", party}, {"updated_at", at + 100}});
    s.rows.link(shared, bea);
    s.rows.serviceLine(shared, 3, 50, {{"service_name", std::string("Brow")}, {"customer_id", ann}});

    const std::int64_t now = s.nowSecs();
    // The no-show 364 days ago is inside the twelve months and the one 366 days ago is outside.
    // The third is recent, but Ann's guest place on it was removed, so only one counts.
    s.appointment(ann, now - 364 * 86400, "no_show");
    s.appointment(ann, now - 366 * 86400, "no_show");
    const auto removed = s.appointment(bea, now - 10 * 86400, "no_show");
    s.guest(removed, 1, ann, now - 20 * 86400);

    const auto sum = s.get("/api/customers/" + std::to_string(ann) + "/spend-summary").body;
    EXPECT_EQ(memberNames(sum), (std::vector<std::string>{"customerId", "totalSpend", "visitCount", "lastVisitAt",
                                                          "recentVisits", "favoriteServices", "favoriteStaff",
                                                          "favoriteServiceDetails", "spendBreakdown", "noShowCount12m"}));
    EXPECT_EQ(sum["totalSpend"].dump(), "1234.5");
    // 41 Brows, two Pedicures, two Manicures and the guest visit make 46, while the recent visits
    // below stop at 30.
    EXPECT_EQ(sum["visitCount"], 46);
    ASSERT_EQ(sum["recentVisits"].size(), 30u);
    const auto& guestVisit = sum["recentVisits"][0];
    EXPECT_EQ(guestVisit["ticketId"], shared);
    EXPECT_TRUE(guestVisit["isGuestVisit"].get<bool>());
    EXPECT_EQ(guestVisit["paidBy"], "Bea");
    EXPECT_EQ(guestVisit["totalAmount"].dump(), "0.0");
    for (const auto& visit : sum["recentVisits"])
        EXPECT_EQ(visit["tipAmount"].dump(), "0.0");
    EXPECT_EQ(sum["favoriteServices"][0], "Brow") << "42 Brows with the guest's own";
    // Linus did 41 services and Grace four. The guest's Brow has no staff member, so it favours
    // neither.
    EXPECT_EQ(sum["favoriteStaff"], json::array({"Linus", "Grace"}));
    const auto& details = sum["favoriteServiceDetails"];
    ASSERT_EQ(details.size(), 3u);
    EXPECT_EQ(details[0]["count"], 42);
    EXPECT_EQ(details[1]["name"], "Manicure") << "equal counts by name";
    // The price comes from the latest Manicure, so neither its charged 0 nor the 25 of the one
    // before is reported.
    EXPECT_EQ(details[1]["lastPrice"].dump(), "28.0") << "the price before the package paid for it";
    EXPECT_EQ(details[2]["name"], "Pedicure");
    // Services add up as 410 + 70 + 25 = 505; the Manicure covered by the package adds 0.
    EXPECT_EQ(sum["spendBreakdown"].dump(), R"({"services":505.0,"products":25.0,"packages":0.0})")
        << "41 Brows, two Pedicures and a Manicure at its price; the guest's Brow is Bea's spend";
    EXPECT_EQ(sum["noShowCount12m"], 1);

    // An unknown customer gets a summary of zeros and nulls, so callers need no separate case for
    // it.
    const auto unknown = s.get("/api/customers/9999/spend-summary").body;
    EXPECT_EQ(unknown["totalSpend"].dump(), "0.0");
    EXPECT_TRUE(unknown["lastVisitAt"].is_null());
    EXPECT_EQ(unknown["visitCount"], 0);
}

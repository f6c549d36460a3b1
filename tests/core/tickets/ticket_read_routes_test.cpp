/*
 * Requests ticket lists, searches, counts, details and audit trails and checks the replies, in
 * places down to member order and exact text. Each test makes its own CatalogServer; where rows
 * are needed, TicketRows or SharedTicketFixtures writes them straight into its store, and get then
 * reads them back through the routes. One test also rebuilds the list from the network functions
 * and compares the bytes. The expected values rest on the ids, dates and amounts those writers
 * set, so the fixture and these tests have to change together.
 */
#include "core/catalogue/catalog_fixture.h"
#include "core/tickets/ticket_read_fixture.h"

#include "core/models/ticket_with_details.h"
#include "core/sales/membership_tier_lookup.h"
#include "core/sales/ticket_json.h"
#include "core/tickets/ticket_reads.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace glimmerpad::test {
namespace {

// Keeps the order of the reply, so comparing the result checks sorting as well as filtering. An
// entry without an id makes at throw, which fails the test.
std::vector<std::int64_t> ticketReadIds(const nlohmann::ordered_json& list) {
    std::vector<std::int64_t> ids;
    for (const auto& t : list)
        ids.push_back(t.at("id").get<std::int64_t>());
    return ids;
}

// The members a ticket carries in both the list and the detail, in the order they are written. The
// comparisons with keysOf are exact, so a member added to the replies has to be added here at the
// same place. Members that depend on the ticket or the route, such as partySize or guestIndex, are
// left to the tests.
const std::vector<std::string> kTicketMembers = {"id",
                                                 "orderNumber",
                                                 "sessionId",
                                                 "status",
                                                 "deviceId",
                                                 "version",
                                                 "createdAt",
                                                 "updatedAt",
                                                 "voidReason",
                                                 "mergedIntoTicketId",
                                                 "mergedIntoOrderNumber",
                                                 "subtotal",
                                                 "tax",
                                                 "surcharge",
                                                 "cashDiscount",
                                                 "tip",
                                                 "total",
                                                 "discountAmount",
                                                 "discountSource",
                                                 "pointsEarned",
                                                 "pointsRedeemed",
                                                 "pointsValue",
                                                 "productsSubtotal",
                                                 "giftCardSubtotal",
                                                 "packageSubtotal",
                                                 "packageTax",
                                                 "packageAdjustment",
                                                 "notes",
                                                 "customers",
                                                 "services",
                                                 "payments",
                                                 "egift",
                                                 "products",
                                                 "giftCards",
                                                 "packages",
                                                 "vouchers",
                                                 "refunds",
                                                 "refundedTotal",
                                                 "refundableCap",
                                                 "refundableRemaining",
                                                 "currentTax",
                                                 "currentSurcharge",
                                                 "currentCashDiscount",
                                                 "currentTotal",
                                                 "currentAdjustableBase",
                                                 "displayAmount",
                                                 "displaySubtotal",
                                                 "packageCredit",
                                                 "summaryTax",
                                                 "summaryDiscount",
                                                 "summarySurcharge",
                                                 "summaryCashDiscount",
                                                 "summaryTip",
                                                 "exchanges",
                                                 "exchangedNet"};

// Takes the keys by value, so the shared table stays as it is. The extra names go last, which
// makes each comparison also claim that the conditional members follow the common ones.
std::vector<std::string> ticketReadWith(std::vector<std::string> keys, std::initializer_list<const char*> more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

TEST(TicketReadRoutes, EveryFixtureDecodesAsTheClientReadsIt) {
    CatalogServer s;
    const SharedTicketFixtures fx(*s.db);
    // merged has to be named, because the list leaves such tickets out by default. The four
    // statuses together cover the fixture's five tickets.
    const Reply list = s.get("/api/tickets?status=waiting,in_service,completed,merged");
    ASSERT_EQ(list.status, 200) << list.raw;
    ASSERT_EQ(list.body.size(), 5u);
    for (const auto& entry : list.body) {
        // The checks below run once per ticket, and the trace tells which one failed.
        SCOPED_TRACE(entry.at("id").dump());
        // A decoding failure is recorded without ending the loop, so the remaining tickets are
        // still tried.
        EXPECT_NO_THROW(models::TicketWithDetails::fromJson(glimmerpad::test::jsonView(entry)));
        const auto id = entry.at("id").get<std::int64_t>();
        const Reply detail = s.get("/api/tickets/" + std::to_string(id));
        ASSERT_EQ(detail.status, 200);
        EXPECT_NO_THROW(models::TicketWithDetails::fromJson(glimmerpad::test::jsonView(detail.body)));
        // The detail describes the ticket the list named: the same stored figures and lines.
        EXPECT_EQ(detail.body.at("id"), id);
        // customers and currentTotal are not compared, because the two replies can differ there:
        // for the party's main ticket the list resolves the tier and writes currentTotal as null,
        // while the detail has a null tier and a filled currentTotal.
        for (const char* member : {"orderNumber", "status", "version", "createdAt", "subtotal", "tax", "tip", "total",
                                   "payments", "products", "giftCards", "packages", "refundedTotal"}) {
            SCOPED_TRACE(member);
            EXPECT_EQ(detail.body.at(member), entry.at(member));
        }
    }

    const Reply full = s.get("/api/tickets/" + std::to_string(fx.completedFull));
    const auto t = models::TicketWithDetails::fromJson(glimmerpad::test::jsonView(full.body));
    // The sizes are asserted rather than expected, since the lines after them read element 0 and
    // must not run on an empty list.
    ASSERT_EQ(t.customers.size(), 1u);
    EXPECT_EQ(t.customers[0].allergyNotes, QStringList{QStringLiteral("Latex")});
    EXPECT_EQ(t.customers[0].tags, (QStringList{QStringLiteral("vip"), QStringLiteral("regular")}));
    ASSERT_EQ(t.services.size(), 1u);
    ASSERT_EQ(t.services[0].assignments.size(), 1u);
    EXPECT_EQ(t.services[0].assignments[0].staffName, QStringLiteral("Grace"));
    // The staff member's own settings under the default staff-rate mode.
    EXPECT_EQ(t.services[0].assignments[0].commissionType, QStringLiteral("flat"));
    EXPECT_EQ(t.services[0].assignments[0].commissionFlat, Money::fromCents(500));
    // Index 1 is the fixture's second payment, 10 dollars drawn on a value card. Its stored method
    // is package, so this checks the reader's renaming and not just a copied column.
    EXPECT_EQ(t.payments.at(1).method, QStringLiteral("stored_value"));
    EXPECT_EQ(t.giftCards.at(0).promoBonus, Money::fromCents(500));
    EXPECT_EQ(t.products.at(0).sellerName, QStringLiteral("Linus"));
    EXPECT_EQ(t.refunds.size(), 1u);
    EXPECT_EQ(t.exchanges.size(), 1u);
    EXPECT_EQ(t.egift.size(), 1u);
    // The one refund of 10 dollars. The exchange nets to 0 and adds nothing to it.
    EXPECT_EQ(t.refundedTotal, Money::fromCents(1000));
    // The row stores 0 and the reply leaves the member out, so the model has to take its absence
    // as false.
    EXPECT_FALSE(t.ticket.taxExempt);
    EXPECT_FALSE(full.body.contains("taxExempt"));
}

TEST(TicketReadRoutes, RepliesKeepTheirMembersInOrder) {
    CatalogServer s;
    const SharedTicketFixtures fx(*s.db);
    TicketRows r{*s.db};
    // With minimum spends of 0, 500 and 1000, the booker's spend of 600 reaches Silver and falls
    // short of Gold.
    for (const auto& [name, minSpend] :
         {std::pair{"Bronze", 0.0}, std::pair{"Silver", 500.0}, std::pair{"Gold", 1000.0}})
        r.insert("membership_tiers", {{"name", std::string(name)},
                                      {"min_spend", minSpend},
                                      {"discount_rate", 0.05},
                                      {"color_hex", std::string("#A8B2C0")},
                                      {"icon_name", std::string("star")}});
    // The party's main ticket is the fixture's one ticket in service, hence a single entry.
    const Reply list = s.get("/api/tickets?status=in_service");
    ASSERT_EQ(list.body.size(), 1u);
    const auto& entry = list.body[0];
    // The ticket has an appointment, yet the list adds just partySize; appointmentId and the
    // guests appear in the detail.
    EXPECT_EQ(keysOf(entry), ticketReadWith(kTicketMembers, {"partySize"}));
    EXPECT_EQ(entry.at("partySize"), 2) << "the booker and the one guest not split off";
    // The member is kept and written as null, so the common keys stay the same in the list and the
    // detail.
    EXPECT_TRUE(entry.at("currentTotal").is_null());
    EXPECT_EQ(keysOf(entry.at("customers")[0]),
              (std::vector<std::string>{"id", "name", "phone", "email", "tags", "tier", "storeCredit", "allergyNotes",
                                        "isBlacklisted", "alertNotes", "alertCount"}));
    EXPECT_EQ(entry.at("customers")[0].at("tier").at("name"), "Silver") << "the list resolves the tier by spend";

    const Reply main = s.get("/api/tickets/" + std::to_string(fx.partyMain));
    // In place of the number in partySize, the detail names the remaining guests and the tickets
    // split off.
    EXPECT_EQ(keysOf(main.body),
              ticketReadWith(kTicketMembers, {"appointmentId", "partyGuests", "showLineOwners", "splitTickets"}));
    EXPECT_TRUE(main.body.at("customers")[0].at("tier").is_null()) << "the detail passes no tiers";
    EXPECT_FALSE(main.body.at("currentTotal").is_null());
    EXPECT_EQ(keysOf(main.body.at("services")[0]), (std::vector<std::string>{"id",
                                                                             "serviceId",
                                                                             "serviceName",
                                                                             "price",
                                                                             "preRedeemPrice",
                                                                             "packageName",
                                                                             "priceType",
                                                                             "customerPackageId",
                                                                             "voucherId",
                                                                             "voucherCode",
                                                                             "voucherName",
                                                                             "voucherRedemptionValue",
                                                                             "status",
                                                                             "startedAt",
                                                                             "completedAt",
                                                                             "extraTimesJson",
                                                                             "extrasStartAt",
                                                                             "resourceId",
                                                                             "resourceName",
                                                                             "tax",
                                                                             "startOffsetMin",
                                                                             "durationOverrideMin",
                                                                             "addOnOfLineId",
                                                                             "customer",
                                                                             "assignments"}));
    // customer + 1 is Guest A, which holds as long as the fixture inserts that guest straight
    // after the booker. Objects of ordered_json compare as sequences, so the order of these
    // members counts too.
    EXPECT_EQ(
        main.body.at("services")[1].at("customer"),
        (nlohmann::ordered_json{{"id", fx.customer + 1}, {"name", "Guest A"}, {"isGuest", false}, {"guestIndex", 1}}));
    // Guest B is not listed, having a ticket of their own that shows under splitTickets instead.
    // lineCount is 1 because Guest A owns one of the two lines; the other is the booker's.
    EXPECT_EQ(main.body.at("partyGuests"),
              nlohmann::ordered_json::parse(R"([{"guestIndex":1,"customerId":)" + std::to_string(fx.customer + 1) +
                                            R"(,"customerName":"Guest A","isGuest":false,"lineCount":1}])"));
    const auto& split = main.body.at("splitTickets").at(0);
    EXPECT_EQ(keysOf(split), (std::vector<std::string>{"id", "orderNumber", "status", "guestIndex", "customerName",
                                                       "isGuest", "total"}));
    EXPECT_EQ(split.at("id"), fx.partySplit);
    EXPECT_EQ(split.at("isGuest"), true);
    // The fixture gives this ticket no total, so the figure comes from its one line at 35.
    EXPECT_EQ(split.at("total"), 35.0);

    const Reply guest = s.get("/api/tickets/" + std::to_string(fx.partySplit));
    EXPECT_EQ(keysOf(guest.body), ticketReadWith(kTicketMembers, {"appointmentId", "guestIndex", "splitFromTicketId",
                                                                  "splitFromOrderNumber"}));
    // No column in the fixture names the parent ticket. The two share an appointment, and the
    // parent is the one without a guest_index; 8 is its order number.
    EXPECT_EQ(guest.body.at("splitFromTicketId"), fx.partyMain);
    EXPECT_EQ(guest.body.at("splitFromOrderNumber"), 8);
}

// The list writes its reply as text, without the ticket objects the detail builds: the text is what
// those objects would be serialised to, byte for byte, for every kind of line and for texts that
// need escaping, other scripts or mending.
TEST(TicketReadRoutes, TheListsTextIsWhatItsTicketObjectsWouldBeWrittenAs) {
    CatalogServer s;
    const SharedTicketFixtures fx(*s.db);
    TicketRows r{*s.db};
    // The second threshold of 500 is below the booker's spend of 600, so a tier name in another
    // script does reach the list.
    for (const auto& [name, minSpend] : {std::pair{"Bronze", 0.0}, std::pair{"金卡", 500.0}})
        r.insert("membership_tiers", {{"name", std::string(name)},
                                      {"min_spend", minSpend},
                                      {"discount_rate", 0.05},
                                      {"color_hex", std::string("#A8B2C0")},
                                      {"icon_name", std::string("star")}});
    // The stored tags contain a JSON escape of their own, so the quotes around hi have to be
    // decoded on reading and escaped again on writing.
    const auto chen = r.customer("陳美玲", {{"phone", std::string("0912-345-678")},
                                            {"tags", std::string(R"(["常客","say \"hi\""])")}});
    // The control character \x01 cannot stand raw in JSON. \xC3 opens a two-byte UTF-8 sequence
    // but a space follows it, so the text is not valid UTF-8 and both ways of writing have to mend
    // it alike.
    r.insert("customer_notes", {{"customer_id", chen},
                                {"content", std::string("Line one\nline \"two\"\t\x01 and a broken \xC3 byte")},
                                {"note_type", std::string("general")},
                                {"is_pinned", std::int64_t{1}},
                                {"created_at", ticketReadSecs(2025, 1, 2)},
                                {"updated_at", ticketReadSecs(2025, 1, 2)}});
    // These values sit where two writers could part: a backslash, a slash inside a tag, a
    // four-byte character, a number above a million with a fraction, and a negative zero, whose
    // sign one writer might keep and another drop.
    const auto odd = r.ticket("completed", {{"notes", std::string("back\\slash </b> \xF0\x9F\x92\x85")},
                                            {"total", 1234567.5},
                                            {"tip", -0.0}});
    r.link(odd, chen);
    r.assign(r.serviceLine(odd, 1, 19.99, {{"service_name", std::string("剪髮 \"深層\"")}}), fx.stylist);
    // 0.1 has no exact binary form, so both sides must also agree on how many digits to print.
    r.payment(odd, "cash", 0.1);

    const Reply list = s.get("/api/tickets?status=waiting,in_service,completed,merged");
    ASSERT_EQ(list.status, 200) << list.raw;
    ASSERT_EQ(list.body.size(), 6u);

    // The rows must come in the list's own order. All six tickets share the default created_at, so
    // the id, highest first, decides it. No status filter is needed, because the store holds no
    // ticket outside the statuses requested above.
    const auto rows = s.db->tickets().selectAll("ORDER BY created_at DESC, id DESC");
    const auto hydrated = network::hydrateTickets(*s.db, rows);
    // These pointers stay valid because hydrated is const and lives to the end of the test;
    // copying the tickets elsewhere would leave the context built from other objects.
    std::vector<const network::HydratedTicket*> all;
    std::vector<std::int64_t> customerIds;
    for (const auto& h : hydrated) {
        all.push_back(&h);
        // The booker is on two of the tickets, so that id is collected twice and
        // loadCustomerAlerts receives the duplicate.
        for (const auto& c : h.customers)
            customerIds.push_back(c.id);
    }
    const auto ctx = network::buildCommissionContext(*s.db, all);
    const auto tiers = network::fetchMembershipTiers(*s.db);
    const auto alerts = network::loadCustomerAlerts(*s.db, customerIds);
    const auto parties = network::ticketPartySizes(*s.db, hydrated);
    nlohmann::ordered_json objects = nlohmann::ordered_json::array();
    for (const auto& h : hydrated) {
        // The figures are handed over by address, so this local has to live until ticketToJson
        // returns.
        const auto figures = network::displayFigures(h);
        auto entry = network::ticketToJson(h, alerts, ctx, nullptr, &figures, &tiers);
        // Tickets missing from the map get no member at all rather than a zero. Assigning to a new
        // key of ordered_json appends it, which puts partySize last, where the list writes it.
        if (auto it = parties.find(h.ticket.id); it != parties.end())
            entry["partySize"] = it->second;
        objects.push_back(std::move(entry));
    }
    // The raw text is compared, because parsing it first would hide differences in escapes,
    // spacing and number format.
    EXPECT_EQ(list.raw, network::HttpResponse::json(200, objects).body);
    EXPECT_EQ(list.headers.value("Content-Type"), "application/json");
}

TEST(TicketReadRoutes, ListFiltersDatesAndSorts) {
    CatalogServer s;
    TicketRows r{*s.db};
    const auto ada = r.customer("Ada");
    const auto grace = r.staff("Grace");
    // This ticket and the next are one minute apart across midnight and pin the end of a date
    // range: 23:59 on 31 January falls inside endDate=2025-01-31, and 00:00 on 1 February falls
    // outside.
    const auto lastDay = r.ticket("completed", {{"created_at", ticketReadSecs(2025, 1, 31, 23, 59)}, {"total", 10.0}});
    const auto nextDay = r.ticket("completed", {{"created_at", ticketReadSecs(2025, 2, 1, 0, 0)}, {"total", 30.0}});
    const auto firstDay = r.ticket("waiting", {{"created_at", ticketReadSecs(2025, 1, 1, 0, 0)}});
    // The date lies inside the tested range, so its absence from that case shows that a date
    // filter does not bring merged tickets back.
    const auto merged = r.ticket("merged", {{"created_at", ticketReadSecs(2025, 1, 20)}});
    r.link(lastDay, ada);
    // This ticket has no stored total, so the amount sorts have to place it by its line: 20,
    // between the stored 10 and 30.
    r.serviceLine(firstDay, 1, 20);
    r.assign(r.serviceLine(nextDay, 1, 30), grace);

    struct Case {
        const char* name;
        std::string query;
        std::vector<std::int64_t> ids;
    };
    // Ada and Grace are on different tickets, so applying both filters at once would return
    // nothing; the customer filter alone gives lastDay. In the merged case, %20 puts a space after
    // the comma, and the second status must still be recognised. The range starting on 2 January
    // drops firstDay, which is dated the day before.
    const Case cases[] = {
        {"newest first, merged left out", "", {nextDay, lastDay, firstDay}},
        {"oldest first", "?sort=oldest", {firstDay, lastDay, nextDay}},
        {"merged only when asked", "?status=merged,%20waiting", {merged, firstDay}},
        {"the whole end day", "?startDate=2025-01-02&endDate=2025-01-31", {lastDay}},
        {"customer wins over staff",
         "?customerId=" + std::to_string(ada) + "&staffId=" + std::to_string(grace),
         {lastDay}},
        {"staff", "?staffId=" + std::to_string(grace), {nextDay}},
        {"amount high", "?sort=amountHigh", {nextDay, firstDay, lastDay}},
        {"amount low", "?sort=amountLow", {lastDay, firstDay, nextDay}},
        {"empty values count as absent", "?status=&customerId=&sort=", {nextDay, lastDay, firstDay}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = s.get("/api/tickets" + c.query);
        ASSERT_EQ(reply.status, 200) << reply.raw;
        EXPECT_EQ(ticketReadIds(reply.body), c.ids);
    }
    // Unreadable filters fail the request as a server error and name nothing of the query.
    for (const char* bad : {"?customerId=abc", "?startDate=31/01/2025", "?customerId=1%20OR%201=1"}) {
        SCOPED_TRACE(bad);
        const Reply reply = s.get(std::string("/api/tickets") + bad);
        EXPECT_EQ(reply.status, 500);
        EXPECT_TRUE(reply.body.contains("error"));
    }
}

TEST(TicketReadRoutes, SearchRanksTickets) {
    CatalogServer s;
    TicketRows r{*s.db};
    // Having no customer, this ticket answers to the word guest. Its total of 45 equals the other
    // ticket's order number, which lets the cases tell an amount match from an order number match.
    const auto guestTicket = r.ticket("waiting", {{"order_number", std::int64_t{12}}, {"total", 45.0}});
    // The name contains both guest and est, so this customer is found by name with the same words
    // that find the other ticket for having no customer.
    const auto ada = r.customer("Guestly Ada", {{"phone", std::string("(555) 010-2233")}});
    const auto adaTicket = r.ticket("completed", {{"order_number", std::int64_t{45}}, {"total", 80.0}});
    r.link(adaTicket, ada);
    const auto stylist = r.staff("Bianca");
    r.assign(r.serviceLine(adaTicket, 1, 80), stylist);
    r.insert("ticket_vouchers", {{"ticket_id", guestTicket},
                                 {"package_id", std::int64_t{1}},
                                 {"code", std::string("GV-ABC1")},
                                 {"price", 50.0}});

    struct Case {
        const char* name;
        std::string q;
        std::vector<std::int64_t> ids;
    };
    // The phone's digits are 5550102233: 555.010.2233 gives the same ten and 2233 is their end,
    // while 233 also occurs in them but is too short to count. #45 must not find the total of 45,
    // nor 45.00 the order number 45. 92233720368547758.08 dollars is 9223372036854775808 cents,
    // one more than a signed 64-bit integer holds, and has to end in an empty reply rather than an
    // error.
    const Case cases[] = {
        {"the word guest: no-customer ticket and a name beginning with it", "guest", {adaTicket, guestTicket}},
        {"a fragment of guest", "est", {adaTicket, guestTicket}},
        {"full phone in other punctuation ranks 3", "555.010.2233", {adaTicket}},
        {"last four phone digits", "2233", {adaTicket}},
        {"three digits do not match phones", "233", {}},
        {"digits with letters do not match phones", "x2233", {}},
        {"order number with a number sign", "#45", {adaTicket}},
        {"an amount equal to the total", "45.00", {guestTicket}},
        {"an amount beyond any total matches none", "92233720368547758.08", {}},
        {"order number outranks the amount", "45", {adaTicket, guestTicket}},
        {"certificate code in any width and case", "ｇｖ-abc1", {guestTicket}},
        {"staff name", "bian", {adaTicket}},
        {"sort has no effect with a query", "guest&sort=amountLow", {adaTicket, guestTicket}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text of q is pasted in as it stands, which is how the last case adds a sort
        // parameter. amountLow would put the ticket of 45 before the one of 80, so the opposite
        // order shows that the sort was ignored.
        const Reply reply = s.get("/api/tickets?q=" + c.q);
        ASSERT_EQ(reply.status, 200) << reply.raw;
        EXPECT_EQ(ticketReadIds(reply.body), c.ids);
    }
}

TEST(TicketReadRoutes, CountsPerStatus) {
    CatalogServer s;
    // Five statuses are written even at zero and in a fixed order. merged appears once there is
    // such a ticket, and then at the end.
    EXPECT_EQ(s.get("/api/tickets/counts").raw, R"({"waiting":0,"in_service":0,"ready":0,"completed":0,"voided":0})");

    TicketRows r{*s.db};
    const auto ada = r.customer("Ada");
    const auto grace = r.staff("Grace");
    const auto a = r.ticket("waiting");
    // The February date sets this ticket apart from the other two, which fall on the default 15
    // January.
    const auto b = r.ticket("completed", {{"created_at", ticketReadSecs(2025, 2, 1)}});
    r.ticket("merged");
    r.link(a, ada);
    r.assign(r.serviceLine(a, 5, 10), grace);
    r.assign(r.serviceLine(a, 6, 10), grace); // two matching lines still count the ticket once
    // Service 6 is now on the waiting and the completed ticket, so the service case counts both,
    // while the merged ticket has no lines and drops out.
    r.serviceLine(b, 6, 10);

    struct Case {
        const char* name;
        std::string query;
        std::string reply;
    };
    // An unreadable customerId is ignored here, whereas the list answers it with 500. A lone
    // startDate is ignored as well, so the January tickets still count. The serviceIds text splits
    // into 6, x and an empty entry, of which 6 is used. A ticket needs just one of the staffIds,
    // so the unmatched 99 does not empty the result.
    const Case cases[] = {
        {"all, merged included", "", R"({"waiting":1,"in_service":0,"ready":0,"completed":1,"voided":0,"merged":1})"},
        {"dates need both ends", "?startDate=2025-02-01",
         R"({"waiting":1,"in_service":0,"ready":0,"completed":1,"voided":0,"merged":1})"},
        {"date range", "?startDate=2025-02-01&endDate=2025-02-01",
         R"({"waiting":0,"in_service":0,"ready":0,"completed":1,"voided":0})"},
        {"customer", "?customerId=" + std::to_string(ada),
         R"({"waiting":1,"in_service":0,"ready":0,"completed":0,"voided":0})"},
        {"unreadable customer is ignored", "?customerId=x",
         R"({"waiting":1,"in_service":0,"ready":0,"completed":1,"voided":0,"merged":1})"},
        {"services, junk entries dropped", "?serviceIds=6,%20x,",
         R"({"waiting":1,"in_service":0,"ready":0,"completed":1,"voided":0})"},
        {"staff", "?staffIds=" + std::to_string(grace) + ",99",
         R"({"waiting":1,"in_service":0,"ready":0,"completed":0,"voided":0})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = s.get("/api/tickets/counts" + c.query);
        EXPECT_EQ(reply.status, 200);
        // Comparing the text also checks the member order and that merged is left out, not written
        // as 0.
        EXPECT_EQ(reply.raw, c.reply);
    }
}

TEST(TicketReadRoutes, DetailAndAuditOfMissingTickets) {
    CatalogServer s;
    // The 404 in the path is a ticket id that has no row, not the status.
    const Reply detail = s.get("/api/tickets/404");
    EXPECT_EQ(detail.status, 404);
    EXPECT_EQ(detail.raw, R"({"error":"not_found"})");
    // The body is JSON text but this route does not label it so, while the audit route below does.
    // Sending both errors through one helper would change one of the two headers.
    EXPECT_EQ(detail.headers.value("Content-Type").find("json"), std::string::npos);
    const Reply audit = s.get("/api/tickets/404/audit");
    EXPECT_EQ(audit.status, 404);
    EXPECT_EQ(audit.raw, R"({"error":"not_found"})");
    EXPECT_NE(audit.headers.value("Content-Type").find("application/json"), std::string::npos);
    // Each value breaks a different rule: not a number, not positive, not whole, and one above
    // 9223372036854775807, the largest signed 64-bit integer. They get 400, which keeps them apart
    // from a well-formed id without a ticket.
    for (const char* bad : {"abc", "0", "3.7", "9223372036854775808"}) {
        SCOPED_TRACE(bad);
        const Reply malformed = s.get(std::string("/api/tickets/") + bad);
        EXPECT_EQ(malformed.status, 400);
        EXPECT_EQ(malformed.raw, R"({"error":"invalid_id","field":"id"})");
        EXPECT_EQ(s.get(std::string("/api/tickets/") + bad + "/audit").raw, malformed.raw);
    }
    // Called directly, the function reports a missing ticket as JSON null and does not throw.
    EXPECT_TRUE(network::ticketJsonById(*s.db, 404).is_null());
}

TEST(TicketReadRoutes, AuditTrailOldestFirstWithDecodedJson) {
    CatalogServer s;
    TicketRows r{*s.db};
    const auto ticket = r.ticket("waiting");
    const auto grace = r.staff("Grace");
    auto audit = [&](const std::string& action, db::SqlValue actor, const std::string& after, std::int64_t at) {
        r.insert("audit_log", {{"entity_type", std::string("ticket")},
                               {"entity_id", ticket},
                               {"action", action},
                               {"actor_staff_id", actor},
                               {"before_json", std::string("{}")},
                               {"after_json", after},
                               {"created_at", at}});
    };
    // The newer entry is written first, so the expected oldest-first order cannot come from the
    // order of insertion. Staff id 999 has no row, and the entry must still be listed.
    audit("merged_from", std::int64_t{999}, R"({"sourceTicketId":3})", ticketReadSecs(2025, 1, 16));
    audit("split_into", grace, R"({"ticketIds":[4,5]})", ticketReadSecs(2025, 1, 15));
    // This row has the ticket's id but another entity_type, and the earliest date. A reader
    // matching on entity_id alone would return three entries with this one in front.
    r.insert("audit_log", {{"entity_type", std::string("staff")},
                           {"entity_id", ticket},
                           {"action", std::string("pin_reset")},
                           {"before_json", std::string("{}")},
                           {"after_json", std::string("{}")},
                           {"created_at", ticketReadSecs(2025, 1, 14)}});

    const Reply reply = s.get("/api/tickets/" + std::to_string(ticket) + "/audit");
    ASSERT_EQ(reply.status, 200);
    ASSERT_EQ(reply.body.size(), 2u);
    const auto& first = reply.body[0];
    EXPECT_EQ(keysOf(first), (std::vector<std::string>{"id", "entityType", "entityId", "action", "actorName", "reason",
                                                       "beforeJson", "afterJson", "createdAt"}));
    EXPECT_EQ(first.at("action"), "split_into");
    EXPECT_EQ(first.at("actorName"), "Grace");
    // The stored text is expected back as a JSON object, not as a string that contains one.
    EXPECT_EQ(first.at("beforeJson"), nlohmann::ordered_json::object());
    EXPECT_EQ(first.at("afterJson").at("ticketIds")[1], 5);
    // Noon is the default hour of ticketReadSecs, which works in local time, so the expected text
    // carries no zone and does not change with the machine's time zone.
    EXPECT_EQ(first.at("createdAt"), "2025-01-15T12:00:00.000");
    EXPECT_TRUE(reply.body[1].at("actorName").is_null()) << "an actor whose staff row is gone";
}

TEST(TicketReadRoutes, PackageSaleVoidAndKeptDepositOnTheDetail) {
    CatalogServer s;
    TicketRows r{*s.db};
    const auto sold = r.ticket("completed");
    const auto card = r.insert("customer_packages", {{"customer_id", std::int64_t{1}},
                                                     {"package_id", std::int64_t{1}},
                                                     {"name", std::string("Five blowouts")},
                                                     {"type", std::string("sessions")},
                                                     {"paid_amount", 100.0},
                                                     {"status", std::string("active")},
                                                     {"ticket_id", sold},
                                                     {"purchased_at", ticketReadSecs(2025, 1, 1)}});
    // Sends a new request at each call, so it sees the rows changed between the checks. A missing
    // member comes back as the text absent, which differs from both real answers.
    auto state = [&] { return s.get("/api/tickets/" + std::to_string(sold)).body.value("packageSaleVoid", "absent"); };
    EXPECT_EQ(state(), "ok");
    // A single redemption is enough to change the answer. The steps build on each other: this row
    // is still there when the ticket is voided below.
    r.insert(
        "customer_package_transactions",
        {{"customer_package_id", card}, {"type", std::string("redeem")}, {"created_at", ticketReadSecs(2025, 1, 2)}});
    EXPECT_EQ(state(), "package_used");
    // The status is changed in the store without going through a route, so nothing but that column
    // differs from the check before.
    s.db->execute("UPDATE tickets SET status = 'voided' WHERE id = ?", {sold});
    EXPECT_EQ(state(), "absent");

    const auto appointment = r.insert("appointments", {{"customer_id", std::int64_t{1}},
                                                       {"scheduled_at", ticketReadSecs(2025, 1, 15)},
                                                       {"status", std::string("checked_in")},
                                                       {"cloud_booking_id", std::string("bk-1")}});
    // The guest's ticket goes in first and so has the lower id. The deposit must show on the
    // ticket without a guest_index, not simply on the appointment's first ticket.
    const auto guestTicket = r.ticket("waiting", {{"appointment_id", appointment}, {"guest_index", std::int64_t{1}}});
    const auto mainTicket = r.ticket("waiting", {{"appointment_id", appointment}});
    // The rows hang on the booking through cloud_booking_id and name no ticket. A reversal is
    // stored as a negative amount, so plain addition gives 2000 + 500 - 300 = 2200 cents.
    // source_key differs per row: k2000, k500 and k-300.
    for (std::int64_t cents : {2000, 500, -300})
        r.insert("deposit_forfeits", {{"cloud_booking_id", std::string("bk-1")},
                                      {"kind", std::string(cents < 0 ? "reversal" : "forfeit")},
                                      {"source_key", "k" + std::to_string(cents)},
                                      {"amount_cents", std::int64_t{cents}},
                                      {"created_at", ticketReadSecs(2025, 1, 15)}});
    // The fallback of -1 makes a missing member fail the comparison instead of throwing.
    EXPECT_EQ(s.get("/api/tickets/" + std::to_string(mainTicket)).body.value("depositKeptCents", -1), 2200);
    EXPECT_FALSE(s.get("/api/tickets/" + std::to_string(guestTicket)).body.contains("depositKeptCents"));
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

// Sums of dollars drift below a cent (0.10 + 0.20 is 0.30000000000000004 as a double) and then depend on
// the order of the terms; a ticket's figures are summed in cents, so the reply holds the sum of its
// lines however they are added up, and the client, adding the lines itself, finds the same figure.
TEST(TicketReadRoutes, FiguresAreTheSumOfTheirLinesInWholeCentsWhateverTheOrder) {
    CatalogServer s;
    TicketRows r{*s.db};
    const std::int64_t service = r.service("Trim", 0.1);
    const std::int64_t ticket = r.ticket("waiting", {{"order_number", std::int64_t{3}}});
    // These ten prices come to 3.40. The extra line added below reads as 0.10 and brings the
    // ticket to 3.50.
    const double prices[] = {0.1, 0.2, 0.7, 0.1, 0.2, 0.7, 0.3, 0.3, 0.1, 0.7};
    for (const double price : prices)
        r.serviceLine(ticket, service, price);
    // Stored as dollars by an older writer: one line a fraction of a cent above its price.
    r.serviceLine(ticket, service, 0.1000000001);
    const std::int64_t completed = r.ticket("completed", {{"subtotal", 0.3}, {"total", 0.3}});
    // The net amounts are spread over two exchanges, so exchangedNet has to be summed and cannot
    // be copied from one row.
    r.insert("exchanges", {{"order_id", completed},
                           {"returned_value", 0.0},
                           {"added_value", 0.1},
                           {"net_amount", 0.1},
                           {"net_method", std::string("cash")},
                           {"created_at", ticketReadSecs(2025, 1, 16)}});
    r.insert("exchanges", {{"order_id", completed},
                           {"returned_value", 0.0},
                           {"added_value", 0.2},
                           {"net_amount", 0.2},
                           {"net_method", std::string("cash")},
                           {"created_at", ticketReadSecs(2025, 1, 17)}});

    // The plain sums of doubles check the test itself: if both directions gave the same value,
    // these prices could not show whether a figure depends on the order of its lines.
    double forward = 0, backward = 0;
    for (const double price : prices)
        forward += price;
    for (auto it = std::rbegin(prices); it != std::rend(prices); ++it)
        backward += *it;
    ASSERT_NE(forward, backward) << "the fixture's prices drift with the order they are added in";

    const Reply open = s.get("/api/tickets/" + std::to_string(ticket));
    ASSERT_EQ(open.status, 200) << open.raw;
    // Each price becomes whole cents before it is added, so the order cannot matter. The ten
    // prices give 340 and the last line gives 10, which makes the 350 expected below.
    Money lines, reversed;
    for (const auto& line : open.body["services"])
        lines += Money::fromDollarsChecked(line["price"].get<double>());
    for (auto it = open.body["services"].rbegin(); it != open.body["services"].rend(); ++it)
        reversed += Money::fromDollarsChecked((*it)["price"].get<double>());
    EXPECT_EQ(lines, Money::fromCents(350));
    EXPECT_EQ(reversed, lines);
    // dump gives the number as the reply would write it, where a drifted sum would show a long
    // tail of digits instead of 3.5.
    EXPECT_EQ(open.body["displayAmount"].dump(), "3.5");
    EXPECT_EQ(open.body["displaySubtotal"].dump(), "3.5");
    // back relies on the lines being returned in the order they were inserted, which puts the line
    // stored as 0.1000000001 last.
    EXPECT_EQ(open.body["services"].back()["price"].dump(), "0.1") << "a stored fraction of a cent reads rounded";

    const Reply done = s.get("/api/tickets/" + std::to_string(completed));
    ASSERT_EQ(done.status, 200) << done.raw;
    EXPECT_EQ(done.body["exchangedNet"].dump(), "0.3") << "not 0.30000000000000004";
}

} // namespace
} // namespace glimmerpad::test

/*
 * Loads tickets together with the rows that hang on them, such as customers, service lines with
 * their staff, payments, products, refunds and exchanges. hydrateTicket reads one ticket and
 * hydrateTickets a list, and much of the testing holds the two, or a list and its tickets read one
 * by one, against each other. Other tests trace the SQL statements, so that a longer list does not
 * cost more reads. The remaining ones cover card balances for receipts, guest indexes of line
 * owners and display amounts.
 */
#include "core/sales/ticket_hydration.h"
#include "core/sales/ticket_totals.h"

#include "statement_trace.h"
#include "core/tickets/ticket_read_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::network {
namespace {

using test::ticketReadSecs;
using test::TicketRows;

// The row helper is built from the database pointer, so db has to stay declared before rows:
// members are initialised in declaration order. The ticket lookup is dereferenced unchecked, so
// the id must exist.
struct HydrationStore {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    TicketRows rows{*db};
    db::Ticket ticket(std::int64_t id) { return *db->tickets().selectOne(db::Where("id = ?", {id})); }
};

TEST(TicketHydration, BareTicketHasEveryListAndMapEmpty) {
    HydrationStore s;
    const auto id = s.rows.ticket("waiting");
    // Both entry points go through the same checks, since they must agree on a ticket that has
    // nothing attached.
    for (const HydratedTicket& h :
         {hydrateTicket(*s.db, s.ticket(id)), hydrateTickets(*s.db, {s.ticket(id)}).front()}) {
        EXPECT_EQ(h.ticket.id, id);
        EXPECT_TRUE(h.customers.empty() && h.services.empty() && h.payments.empty() && h.products.empty());
        EXPECT_TRUE(h.giftCards.empty() && h.packages.empty() && h.vouchers.empty() && h.egift.empty());
        EXPECT_TRUE(h.refunds.empty() && h.exchanges.empty() && h.replayRefunds.empty() && h.replayExchanges.empty());
        EXPECT_TRUE(h.cardBalances.empty() && h.giftCardTypeByCode.empty() && h.giftCardPromoByCode.empty());
        EXPECT_TRUE(h.packageTypeByCardId.empty() && h.productNameAltByProductId.empty());
        EXPECT_FALSE(h.mergedIntoOrderNumber);
    }
    // An empty list is valid input and gives an empty result.
    EXPECT_TRUE(hydrateTickets(*s.db, {}).empty());
}

TEST(TicketHydration, ReadsEveryPartOfATicket) {
    HydrationStore s;
    const test::SharedTicketFixtures fx(*s.db);
    const HydratedTicket one = hydrateTicket(*s.db, s.ticket(fx.completedFull));
    // Results come back in the order of the input, so the last one is the completed ticket.
    // Putting the merged ticket before it also checks that the rows of a batch reach the right
    // ticket.
    const HydratedTicket many = hydrateTickets(*s.db, {s.ticket(fx.merged), s.ticket(fx.completedFull)}).back();

    for (const HydratedTicket* h : {&one, &many}) {
        ASSERT_EQ(h->customers.size(), 1u);
        EXPECT_EQ(h->customers[0].name, "Ada Lovelace");
        ASSERT_EQ(h->services.size(), 1u);
        const HydratedServiceLine& line = h->services[0];
        ASSERT_EQ(line.assignments.size(), 1u);
        EXPECT_EQ(line.assignments[0].staff.name, "Grace");
        ASSERT_TRUE(line.extrasStartAt);
        EXPECT_EQ(line.extrasStartAt->storedSeconds(), ticketReadSecs(2025, 1, 15, 12, 30));
        EXPECT_EQ(line.priceType, "fixed");
        EXPECT_EQ(h->payments.size(), 2u);
        // The shown method is worked out from three inputs: the payment's method, its customer
        // package id and the map from package id to type that the hydration filled.
        EXPECT_EQ(displayMethod(h->payments[1].method, h->payments[1].customerPackageId, h->packageTypeByCardId),
                  "stored_value");
        EXPECT_EQ(h->giftCardTypeByCode.at(fx.giftCardCode), "issue");
        EXPECT_EQ(h->giftCardPromoByCode.at(fx.giftCardCode), Money::fromCents(500));
        ASSERT_EQ(h->productNameAltByProductId.size(), 1u);
        EXPECT_EQ(h->productNameAltByProductId.begin()->second, "洗髮精");
        EXPECT_EQ(h->replayRefunds.size(), 1u);
        EXPECT_EQ(h->replayExchanges.size(), 1u);
        EXPECT_EQ(h->ledgerRefunds.size(), 1u);
        // One exchange whose net is zero: the list has one entry of 0, not no entries.
        EXPECT_EQ(h->ledgerExchangeNets, std::vector<Money>{Money()});
        ASSERT_EQ(h->egift.size(), 1u);
        EXPECT_EQ(h->egift[0].maskedRef, "****1234");
        ASSERT_EQ(h->cardBalances.size(), 1u);
        EXPECT_EQ(h->cardBalances[0].code, fx.giftCardCode);
        EXPECT_EQ(h->cardBalances[0].value, Money::fromCents(3000));
    }
    // Only the single-ticket read lists refunds and exchanges for display.
    EXPECT_EQ(one.refunds.size(), 1u);
    EXPECT_EQ(one.exchanges.size(), 1u);
    ASSERT_EQ(one.refunds[0].lines.size(), 1u);
    EXPECT_TRUE(many.refunds.empty());
    EXPECT_TRUE(many.exchanges.empty());

    // The merged ticket carries the order number of the ticket it went into, 45, even when that
    // ticket is not in the list.
    const HydratedTicket mergedOne = hydrateTickets(*s.db, {s.ticket(fx.merged)}).front();
    EXPECT_EQ(mergedOne.mergedIntoOrderNumber, 45);
}

TEST(TicketHydration, ATicketNamedTwiceIsReadWholeBothTimes) {
    HydrationStore s;
    const test::SharedTicketFixtures fx(*s.db);
    // The repeated ticket stands on both sides of another one. Its rows have to reach both entries
    // in full; moving them into the first entry would leave the last one empty.
    const auto twice =
        hydrateTickets(*s.db, {s.ticket(fx.completedFull), s.ticket(fx.merged), s.ticket(fx.completedFull)});
    ASSERT_EQ(twice.size(), 3u);
    EXPECT_EQ(twice[1].ticket.id, fx.merged);
    for (const HydratedTicket* h : {&twice[0], &twice[2]}) {
        EXPECT_EQ(h->ticket.id, fx.completedFull);
        ASSERT_EQ(h->services.size(), 1u);
        ASSERT_EQ(h->services[0].assignments.size(), 1u);
        EXPECT_EQ(h->services[0].assignments[0].staff.name, "Grace");
        EXPECT_EQ(h->payments.size(), 2u);
        EXPECT_EQ(h->replayRefunds.size(), 1u);
        ASSERT_EQ(h->cardBalances.size(), 1u);
        EXPECT_EQ(h->cardBalances[0].value, Money::fromCents(3000));
    }
}

TEST(TicketHydration, ToleratesMissingCatalogueAndCustomerRows) {
    HydrationStore s;
    auto& r = s.rows;
    const auto deleted = r.customer("Gone Away", {{"deleted_at", ticketReadSecs(2025, 1, 2)}});
    const auto ticket = r.ticket("completed");
    r.link(ticket, deleted);
    r.link(ticket, 999); // a customer row that no longer exists
    // A started line whose catalogue service was removed, redeeming a certificate without a base.
    const auto voucher = r.insert("vouchers", {{"code", std::string("GV-9")},
                                               {"package_id", std::int64_t{1}},
                                               {"service_id", std::int64_t{77}},
                                               {"name", std::string("Facial voucher")},
                                               {"price", 45.125},
                                               {"tax", 0.0},
                                               {"ticket_id", std::int64_t{50}},
                                               {"ticket_voucher_id", std::int64_t{50}},
                                               {"sold_at", ticketReadSecs(2025, 1, 1)}});
    // No catalogue row exists for service 77. The start time alone is not enough to work out when
    // the extras begin, so the fields that depend on the catalogue stay empty below while the line
    // itself is kept.
    r.serviceLine(ticket, 77, 0,
                  {{"started_at", ticketReadSecs(2025, 1, 15, 12)},
                   {"customer_id", deleted},
                   {"voucher_id", voucher},
                   {"pre_redeem_price", 45.0}});
    // A gift card line whose card has only promo transactions here, and one without a card row.
    const auto card = r.insert("gift_cards", {{"code", std::string("GC-P")}, {"balance", 5.0}});
    r.insert("ticket_gift_cards", {{"ticket_id", ticket}, {"code", std::string("GC-P")}, {"amount", 20.0}});
    r.insert("ticket_gift_cards", {{"ticket_id", ticket}, {"code", std::string("GC-X")}, {"amount", 10.0}});
    r.insert("gift_card_transactions", {{"gift_card_id", card},
                                        {"type", std::string("promo")},
                                        {"amount", 5.0},
                                        {"balance_after", 5.0},
                                        {"ticket_id", ticket},
                                        {"created_at", ticketReadSecs(2025, 1, 15)}});

    for (const HydratedTicket& h :
         {hydrateTicket(*s.db, s.ticket(ticket)), hydrateTickets(*s.db, {s.ticket(ticket)}).front()}) {
        ASSERT_EQ(h.customers.size(), 1u) << "the soft-deleted customer stays, the missing one is left out";
        EXPECT_EQ(h.customers[0].id, deleted);
        const HydratedServiceLine& line = h.services.at(0);
        ASSERT_TRUE(line.customer);
        EXPECT_EQ(line.customer->id, deleted);
        EXPECT_FALSE(line.extrasStartAt);
        EXPECT_FALSE(line.extraTimesJson);
        EXPECT_FALSE(line.priceType);
        EXPECT_FALSE(line.serviceNameAlt);
        EXPECT_EQ(line.voucherCode, "GV-9");
        // The value comes from the certificate's price of 45.125, rounded to 4513 cents, and not
        // from the line's pre-redeem price of 45.00, which would give 4500.
        EXPECT_EQ(line.voucherRedemptionValue, Money::fromCents(4513));
        // With no issue transaction to go by, the type falls back to issue for both cards, but a
        // promo amount appears just for the card that has a promo transaction.
        EXPECT_EQ(h.giftCardTypeByCode.at("GC-P"), "issue");
        EXPECT_EQ(h.giftCardPromoByCode.at("GC-P"), Money::fromCents(500));
        EXPECT_EQ(h.giftCardTypeByCode.at("GC-X"), "issue");
        EXPECT_FALSE(h.giftCardPromoByCode.count("GC-X"));
    }
}

TEST(TicketHydration, AnAssignmentWithoutItsStaffRowFailsTheRead) {
    HydrationStore s;
    const auto ticket = s.rows.ticket("waiting");
    const auto line = s.rows.serviceLine(ticket, 1, 40);
    // A missing staff row is an error, unlike a missing customer, which is skipped. The message
    // has to name both the staff id and the service line, so that the broken row can be found.
    s.rows.assign(line, 404);
    try {
        hydrateTickets(*s.db, {s.ticket(ticket)});
        FAIL() << "expected the read to fail";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Missing staff id 404 for ticketServiceId " + std::to_string(line));
    }
}

TEST(TicketHydration, ManyTicketsCostTheSameStatementsAsTwo) {
    // The argument counts fixture sets, each of which adds several tickets. Every call builds its
    // own store, so the two counts do not affect each other.
    auto statementsFor = [](int tickets) {
        HydrationStore s;
        for (int i = 0; i < tickets; ++i)
            test::SharedTicketFixtures fx(*s.db);
        const auto rows = s.db->tickets().selectAll("ORDER BY id");
        // The trace starts after the setup and after the ticket rows are read, so it counts the
        // statements of the hydration alone.
        test::StatementTrace trace(*s.db);
        const auto hydrated = hydrateTickets(*s.db, rows);
        EXPECT_EQ(hydrated.size(), rows.size());
        return trace.statements().size();
    };
    const std::size_t few = statementsFor(1);
    // Equal counts for 1 and 12 sets show that the number of statements does not grow with the
    // list; a single query per ticket would already break this. The upper bound of 40 keeps the
    // constant part in check.
    EXPECT_EQ(statementsFor(12), few);
    EXPECT_LE(few, 40u);
}

// A long list reads a run of ids by range: the rows of tickets inside the run but outside the list
// (other statuses, another customer) must not reach the listed tickets, nor fail the read.
TEST(TicketHydration, SessionsAreNumberedOnTheirDateFromOneReadThatScansNoSessionTable) {
    // Tickets get the number of their session within its business date, ordered by opening time.
    // The number is left empty when the session is alone on its date, and for a ticket without a
    // session.
    HydrationStore s;
    const auto session = [&](const char* date, std::int64_t opened) {
        return s.rows.insert("business_sessions", {{"status", std::string("closed")},
                                                   {"business_date", std::string(date)},
                                                   {"opened_at", opened},
                                                   {"open_trigger", std::string("manual")}});
    };
    // Years of other days around them, one session each.
    for (int d = 0; d < 300; ++d)
        session(QDate(2024, 1, 1).addDays(d).toString(Qt::ISODate).toUtf8().constData(), 1000 + d);
    // Inserted first but opened later, at 5000 against 4000, so numbering by insertion or id would
    // give 1 here instead of 2.
    const auto later = session("2025-03-01", 5000);
    const auto earlier = session("2025-03-01", 4000);
    const auto alone = session("2025-03-02", 6000);
    std::vector<db::Ticket> tickets;
    for (const auto id : {later, earlier, alone, later})
        tickets.push_back(s.ticket(s.rows.ticket("completed", {{"session_id", id}})));
    tickets.push_back(s.ticket(s.rows.ticket("waiting")));

    // Starts here so that the inserts into the session table above are not among the statements
    // searched below.
    test::StatementTrace trace(*s.db);
    const auto hydrated = hydrateTickets(*s.db, tickets);
    const std::optional<std::int64_t> numbers[] = {2, 1, std::nullopt, 2, std::nullopt};
    for (std::size_t i = 0; i < hydrated.size(); ++i)
        EXPECT_EQ(hydrated[i].sessionNumber, numbers[i]) << i;

    std::vector<std::string> sessionReads;
    for (const auto& sql : trace.statements())
        if (sql.find("business_sessions") != std::string::npos)
            sessionReads.push_back(sql);
    // Five tickets on three sessions share one read of the table.
    ASSERT_EQ(sessionReads.size(), 1u);
    // SQLite's plan puts its text in the last column and writes SCAN for a step that walks a whole
    // table and SEARCH for one that goes through a key or index. Explaining the query does not run
    // it, so the bound text need not match the ids used above.
    for (const auto& row : s.db->select("EXPLAIN QUERY PLAN " + sessionReads.front(), {std::string("[1]")})) {
        const std::string step = std::get<std::string>(row.back());
        EXPECT_EQ(step.find("SCAN business_sessions"), std::string::npos) << step;
    }
}

TEST(TicketHydration, AListWithGapsReadsExactlyWhatEachTicketReadsAlone) {
    HydrationStore s;
    for (int i = 0; i < 30; ++i)
        test::SharedTicketFixtures fx(*s.db);
    const auto all = s.db->tickets().selectAll("ORDER BY id");
    // Taking each second ticket leaves an unlisted ticket between neighbouring listed ones, so a
    // read over the id range meets rows that must be dropped.
    std::vector<db::Ticket> picked;
    for (std::size_t i = 0; i < all.size(); i += 2)
        picked.push_back(all[i]);
    // The range read is for long lists, so a fixture that shrank would stop the test here and not
    // let it pass without touching that path.
    ASSERT_GE(picked.size(), 64u);
    // A line of a ticket left out of the list, assigned to a staff row that does not exist: read
    // along with the list, it would fail the whole batch.
    s.rows.assign(s.rows.serviceLine(all[1].id, 1, 40), 404);
    // Rows added later to the first listed ticket: a range read in its index's order meets them
    // before the rows of every other ticket, out of id order.
    const auto stylist = s.rows.staff("Late Stylist");
    s.rows.assign(s.rows.serviceLine(all[0].id, 1, 25), stylist);
    s.rows.assign(s.rows.serviceLine(all[0].id, 1, 30), stylist);
    s.rows.payment(all[0].id, "cash", 55);
    s.rows.productLine(all[0].id, 1, 12, 1);
    // Refunds, an exchange and card balances of a listed ticket and of one left out, read by range too.
    for (const std::int64_t ticket : {all[0].id, all[1].id}) {
        s.rows.insert("refunds", {{"order_id", ticket},
                                  {"kind", std::string("amount")},
                                  {"target", std::string("original")},
                                  {"method", std::string("cash")},
                                  {"amount", 5.0},
                                  {"created_at", ticketReadSecs(2025, 2, 1)}});
        s.rows.insert("exchanges", {{"order_id", ticket},
                                    {"returned_value", 5.0},
                                    {"added_value", 5.0},
                                    {"net_amount", 0.0},
                                    {"net_method", std::string("none")},
                                    {"created_at", ticketReadSecs(2025, 2, 1)}});
        // Both cards belong to customer 1, so the customer does not tell the two tickets' cards
        // apart; the ticket id on the transactions does.
        const auto card = s.rows.insert("customer_packages", {{"customer_id", std::int64_t{1}},
                                                              {"package_id", std::int64_t{1}},
                                                              {"name", std::string("Five blowouts")},
                                                              {"type", std::string("sessions")},
                                                              {"paid_amount", 100.0},
                                                              {"total_sessions", std::int64_t{5}},
                                                              {"purchased_at", ticketReadSecs(2025, 1, 1)}});
        s.rows.insert("customer_package_transactions", {{"customer_package_id", card},
                                                        {"type", std::string("redeem")},
                                                        {"sessions_after", std::int64_t{4}},
                                                        {"ticket_id", ticket},
                                                        {"created_at", ticketReadSecs(2025, 2, 1)}});
        // A later movement of a kind a receipt does not print: it must not become the card's remainder.
        s.rows.insert("customer_package_transactions", {{"customer_package_id", card},
                                                        {"type", std::string("adjust")},
                                                        {"sessions_after", std::int64_t{1}},
                                                        {"ticket_id", ticket},
                                                        {"created_at", ticketReadSecs(2025, 2, 2)}});
    }

    const auto batch = hydrateTickets(*s.db, picked);
    ASSERT_EQ(batch.size(), picked.size());
    // Pulls the ids out in list order, so comparing two results checks the order of the rows and
    // not just which ones there are.
    auto ids = [](const auto& rows, auto id) {
        std::vector<std::int64_t> out;
        for (const auto& r : rows)
            out.push_back(id(r));
        return out;
    };
    for (std::size_t i = 0; i < picked.size(); ++i) {
        // The ticket read alone gives the expected result for its place in the batch, so no values
        // are written by hand.
        const HydratedTicket alone = hydrateTickets(*s.db, {picked[i]}).front();
        const HydratedTicket& listed = batch[i];
        SCOPED_TRACE(picked[i].id);
        auto lineIds = [](const HydratedServiceLine& l) { return l.ticketService.id; };
        auto rowId = [](const auto& r) { return r.id; };
        EXPECT_EQ(ids(listed.services, lineIds), ids(alone.services, lineIds));
        EXPECT_EQ(ids(listed.customers, rowId), ids(alone.customers, rowId));
        EXPECT_EQ(ids(listed.payments, rowId), ids(alone.payments, rowId));
        EXPECT_EQ(ids(listed.products, rowId), ids(alone.products, rowId));
        EXPECT_EQ(ids(listed.giftCards, rowId), ids(alone.giftCards, rowId));
        EXPECT_EQ(listed.packages.size(), alone.packages.size());
        EXPECT_EQ(listed.vouchers.size(), alone.vouchers.size());
        // The size check above does not stop the test when it fails, so the loop is bounded by
        // both lists to stay inside the shorter one.
        for (std::size_t l = 0; l < listed.services.size() && l < alone.services.size(); ++l)
            EXPECT_EQ(listed.services[l].assignments.size(), alone.services[l].assignments.size());
        EXPECT_EQ(ids(listed.replayRefunds, [](const auto& r) { return r.refund.id; }),
                  ids(alone.replayRefunds, [](const auto& r) { return r.refund.id; }));
        EXPECT_EQ(ids(listed.replayExchanges, [](const auto& e) { return e.exchange.id; }),
                  ids(alone.replayExchanges, [](const auto& e) { return e.exchange.id; }));
        EXPECT_EQ(listed.cardBalances, alone.cardBalances);
        EXPECT_EQ(listed.giftCardPromoByCode, alone.giftCardPromoByCode);
        EXPECT_EQ(listed.giftCardTypeByCode, alone.giftCardTypeByCode);
        // Two empty lists would compare equal, so the first ticket, which got a refund, an
        // exchange and a card above, must really have them.
        if (i == 0) {
            EXPECT_FALSE(listed.replayRefunds.empty());
            EXPECT_FALSE(listed.replayExchanges.empty());
            EXPECT_FALSE(listed.cardBalances.empty());
        }
    }
}

// A list of one dense run and a few tickets far beyond it (and lines far beyond the run's lines):
// the run is read by range and the stray ones by id, and every ticket still gets its own rows, in
// id order.
TEST(TicketHydration, ARunWithStrayTicketsFarAwayReadsWhatEachTicketReadsAlone) {
    HydrationStore s;
    for (int i = 0; i < 30; ++i)
        test::SharedTicketFixtures fx(*s.db);
    // Taken before the fillers and strays are added, so this is the dense run of the list.
    const auto run = s.db->tickets().selectAll("ORDER BY id");
    // 200 tickets with a line each push the next ids well away from the run, for tickets and for
    // service lines alike. They are not picked.
    for (int i = 0; i < 200; ++i)
        s.rows.serviceLine(s.rows.ticket("waiting"), 1, 10);
    for (int i = 0; i < 2; ++i)
        test::SharedTicketFixtures fx(*s.db);
    std::vector<db::Ticket> picked = run;
    // With consecutive ids, the run's last id plus 200 is the last filler, so the condition takes
    // the tickets of the two sets made afterwards.
    for (const auto& t : s.db->tickets().selectAll("ORDER BY id"))
        if (t.id > run.back().id + 200)
            picked.push_back(t);
    ASSERT_GE(run.size(), 64u);
    // Fails if no ticket lay beyond the gap, as the list would then be the run alone.
    ASSERT_GT(picked.size(), run.size());

    const auto batch = hydrateTickets(*s.db, picked);
    ASSERT_EQ(batch.size(), picked.size());
    auto ids = [](const auto& rows, auto id) {
        std::vector<std::int64_t> out;
        for (const auto& r : rows)
            out.push_back(id(r));
        return out;
    };
    auto lineIds = [](const HydratedServiceLine& l) { return l.ticketService.id; };
    auto rowId = [](const auto& r) { return r.id; };
    // Counts the lines of the entries past the run; strays that have no lines would compare equal
    // and show nothing.
    std::size_t strayLines = 0;
    for (std::size_t i = 0; i < picked.size(); ++i) {
        const HydratedTicket alone = hydrateTickets(*s.db, {picked[i]}).front();
        const HydratedTicket& listed = batch[i];
        SCOPED_TRACE(picked[i].id);
        EXPECT_EQ(ids(listed.services, lineIds), ids(alone.services, lineIds));
        EXPECT_EQ(ids(listed.customers, rowId), ids(alone.customers, rowId));
        EXPECT_EQ(ids(listed.payments, rowId), ids(alone.payments, rowId));
        EXPECT_EQ(ids(listed.products, rowId), ids(alone.products, rowId));
        // Assignments are compared by id here, not just by their number.
        for (std::size_t l = 0; l < listed.services.size() && l < alone.services.size(); ++l)
            EXPECT_EQ(ids(listed.services[l].assignments, [](const auto& a) { return a.assignment.id; }),
                      ids(alone.services[l].assignments, [](const auto& a) { return a.assignment.id; }));
        if (i >= run.size())
            strayLines += listed.services.size();
    }
    EXPECT_GT(strayLines, 0u) << "the stray tickets have lines to read";
}

TEST(TicketCardBalances, OneLinePerCardWithItsLatestRemainder) {
    HydrationStore s;
    auto& r = s.rows;
    const auto ticket = r.ticket("completed");
    const auto card = r.insert("gift_cards", {{"code", std::string("GC-7")}, {"balance", 10.0}});
    // Both transactions bear the same time, so the row inserted later has to win: 25.00 is the
    // expected remainder. The 10.00 balance on the card row is not what gets printed.
    for (double after : {40.0, 25.0})
        r.insert("gift_card_transactions", {{"gift_card_id", card},
                                            {"type", std::string("redeem")},
                                            {"amount", -15.0},
                                            {"balance_after", after},
                                            {"ticket_id", ticket},
                                            {"created_at", ticketReadSecs(2025, 1, 15)}});
    // Makes a new card on each call, with the same package and name, so two calls with equal
    // counts give cards that print alike.
    auto package = [&](const std::string& type, std::optional<std::int64_t> total) {
        return r.insert("customer_packages", {{"customer_id", std::int64_t{1}},
                                              {"package_id", std::int64_t{1}},
                                              {"name", std::string("Five blowouts")},
                                              {"type", type},
                                              {"paid_amount", 100.0},
                                              {"total_sessions", total ? db::SqlValue(*total) : db::SqlValue(nullptr)},
                                              {"purchased_at", ticketReadSecs(2025, 1, 1)}});
    };
    auto redeem = [&](std::int64_t cardId, db::SqlValue sessionsAfter) {
        r.insert("customer_package_transactions", {{"customer_package_id", cardId},
                                                   {"type", std::string("redeem")},
                                                   {"sessions_after", sessionsAfter},
                                                   {"ticket_id", ticket},
                                                   {"created_at", ticketReadSecs(2025, 1, 15)}});
    };
    // Two cards of one package both left at 3 of 5 print once; one without a remainder prints nothing.
    redeem(package("sessions", 5), std::int64_t{3});
    redeem(package("sessions", 5), std::int64_t{3});
    redeem(package("sessions", 5), nullptr);

    const auto balances = loadReceiptCardBalances(*s.db, {ticket});
    ASSERT_EQ(balances.size(), 1u);
    const auto& lines = balances.at(ticket);
    ASSERT_EQ(lines.size(), 2u);
    // 2500 is the 25.00 left after the last transaction. Code and amount are filled for a gift
    // card, name and session counts for a package card.
    EXPECT_EQ(lines[0], (CardBalanceLine{"GC-7", CardBalanceKind::giftCard, {}, {}, {}, Money::fromCents(2500)}));
    EXPECT_EQ(lines[1], (CardBalanceLine{{}, CardBalanceKind::sessions, "Five blowouts", 3, 5, {}}));
    // The text includes the type name, not just the member name.
    EXPECT_EQ(cardBalanceKindText(lines[1].kind), "CardBalanceKind.sessions");
    EXPECT_TRUE(loadReceiptCardBalances(*s.db, {}).empty());
}

TEST(TicketLineOwners, GuestIndexesOnlyForPartiesWithSeveralOwners) {
    HydrationStore s;
    const test::SharedTicketFixtures fx(*s.db);
    // Lists the owner of each service line as stored; a line without a customer gives an empty
    // entry, which is kept.
    auto owners = [&](std::int64_t ticketId) {
        std::vector<std::optional<std::int64_t>> out;
        for (const auto& l : s.db->ticketServices().select(db::Where("ticket_id = ?", {ticketId})))
            out.push_back(l.customerId);
        return out;
    };
    const auto party = lineOwnerGuestIndexes(*s.db, s.ticket(fx.partyMain), owners(fx.partyMain));
    ASSERT_TRUE(party);
    // The primary customer has index 0, and together with the two guests counted further down
    // makes up the 3 entries.
    EXPECT_EQ(party->at(fx.customer), 0);
    EXPECT_EQ(party->size(), 3u);
    EXPECT_FALSE(lineOwnerGuestIndexes(*s.db, s.ticket(fx.completedFull), owners(fx.completedFull)));
    // The primary customer's own lines alone show no owners.
    EXPECT_FALSE(lineOwnerGuestIndexes(*s.db, s.ticket(fx.partyMain), {fx.customer, fx.customer}));
    // A split guest's ticket whose one owner is not its primary customer does.
    EXPECT_TRUE(lineOwnerGuestIndexes(*s.db, s.ticket(fx.partySplit), {fx.customer}));
    EXPECT_EQ(partyGuestCustomerIdsOf(*s.db, s.ticket(fx.partySplit)).size(), 0u);
    EXPECT_EQ(partyGuestCustomerIdsOf(*s.db, s.ticket(fx.partyMain)).size(), 2u);
    // The second argument is used when it is in the given list, and otherwise the third: 5 is
    // listed and stays, 6 is not and gives 9, and so does an absent value.
    EXPECT_EQ(redemptionCardOwner({5}, std::nullopt, 9), 9);
    EXPECT_EQ(redemptionCardOwner({5}, 5, 9), 5);
    EXPECT_EQ(redemptionCardOwner({5}, 6, 9), 9);
}

TEST(TicketDisplayAmounts, OneBatchForTheAskedTickets) {
    HydrationStore s;
    const test::SharedTicketFixtures fx(*s.db);
    EXPECT_TRUE(displayAmountsFor(*s.db, {}).empty());
    // An unknown id such as 9999 is left out of the result, whereas the merged ticket is present
    // with an amount of 0.
    const auto amounts = displayAmountsFor(*s.db, {fx.merged, fx.partySplit, fx.completedFull, 9999});
    EXPECT_EQ(amounts,
              (std::map<std::int64_t, Money>{{fx.completedFull, Money::fromCents(8200)}, {fx.partySplit, Money::fromCents(3500)}, {fx.merged, Money()}}));
}

} // namespace
} // namespace glimmerpad::network

/*
 * Checks how much commission refunds, returns, voids and reassignments take back from staff, for
 * service lines and for product lines with a seller. Apart from one table of plain arithmetic, the
 * tests fill a ReversalStore with lines, book refunds in it and compare the shares, ledgers,
 * stamps or yes-or-no answers that come back. Partial refunds take the difference between two
 * rounded running totals, so the parts add up to the earned cents, and later steps take only what
 * earlier ones left. Order therefore matters: a ledger or a calculation sees only the rows written
 * before it runs.
 */
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/reversals/reversal_lib_fixture.h"
#include "support/money_testing.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {

using network::CentsMap;
using network::FrozenProductShare;
using network::FrozenServiceShare;

namespace {

// One service line of 100.00 whose one staff member earned `commission` (percent).
struct CommissionTicket {
    // Must stay the first member: the initializer of `ticket` already calls the store, and members
    // are initialized in declaration order.
    ReversalStore s;
    std::int64_t ticket = s.ticket();
    std::int64_t line = 0;
    std::int64_t assignment = 0;
    // The commission is an amount of money, not a rate: 10.0 means 1000 earned cents, which is 10
    // percent only at the default price of 100.00. A caller that changes the price has to pass a
    // matching commission.
    explicit CommissionTicket(double commission = 10.0, double price = 100.0) {
        line = s.serviceLine(ticket, price);
        // The type decides how a partial refund splits the earned amount, so it is set here
        // explicitly; the tens test overwrites it.
        assignment = s.assignment(line, commission, 1.0, {{"commission_type", std::string("percent")}});
    }
    // Reads the database on each call, so a ledger taken before a booking does not show that
    // booking.
    network::ServiceReversalLedger serviceLedger() { return network::loadServiceReversalLedger(*s.db, {ticket}); }
    network::ProductReversalLedger productLedger() { return network::loadProductReversalLedger(*s.db, {ticket}); }
    // Dereferences the result at once, so the id must belong to a stored product row.
    db::TicketProduct product(std::int64_t id) { return *s.db->ticketProducts().selectOne(db::Where("id = ?", {id})); }
};

// A missing entry reads as 0, so no share and a share of 0 look alike here. A test that needs the
// difference has to look at the map itself.
std::int64_t serviceCentsOf(const network::ServiceShareMap& shares, std::int64_t assignment) {
    const auto it = shares.find(assignment);
    return it == shares.end() ? 0 : it->second.cents;
}

} // namespace

// Each share is the rounded total after the refund minus the rounded total before it. With 1000
// cents earned on 10000, refunds of 3333, 3333 and 3334 give totals of 333, 667 and 1000, hence
// shares of 333, 334 and 333. In the last case 9000 + 1001 passes the cap of 10000, so the second
// share is only 1000 - 900 = 100.
TEST(CommissionReversal, AmountRefundSharesTelescopeToWhatWasEarned) {
    const struct {
        const char* name;
        std::vector<std::int64_t> refunds;
        std::vector<std::int64_t> shares;
    } cases[] = {
        {"thirds", {3333, 3333, 3334}, {333, 334, 333}},
        {"thirty then twenty", {3000, 2000}, {300, 200}},
        {"past the cap stays within what was earned", {9000, 1001}, {900, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommissionTicket t;
        std::int64_t before = 0;
        std::vector<std::int64_t> ids;
        for (std::size_t i = 0; i < c.refunds.size(); ++i) {
            // The arguments after the ticket are the cap, this refund and the cents refunded
            // before it. The test carries `before` itself, so it must grow by each refund for the
            // running totals to join up.
            const auto booked = t.s.amountRefund(t.ticket, 10000, c.refunds[i], before);
            EXPECT_EQ(serviceCentsOf(booked.services, t.assignment), c.shares[i]) << "refund " << i;
            // Guards the at() calls below, which would throw on an empty map; a missing share has
            // already been reported by the comparison above.
            if (!booked.services.empty()) {
                EXPECT_EQ(booked.services.at(t.assignment).earnedCents, 1000);
                EXPECT_EQ(booked.services.at(t.assignment).ticketServiceId, t.line);
            }
            ids.push_back(booked.id);
            before += c.refunds[i];
        }
        // Reading the ledger back shows that the shares stored for each refund are the same ones
        // that were returned when it was booked.
        const auto ledger = t.serviceLedger();
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(ledger.shares.at(ids[i]).at(t.assignment), c.shares[i]);
        EXPECT_LE(ledger.totals.at(t.assignment), 1000);
    }
}

// With the tens type a refund takes the earned amount minus what the remaining price would still
// earn. After half of 95.00 is refunded, 47.50 is left, which holds four full tens and keeps 4.00,
// so the first share is 9.00 - 4.00 = 5.00. The second refund leaves nothing and takes the other
// 4.00.
TEST(CommissionReversal, TensCommissionKeepsWhatTheRestWouldStillEarn) {
    CommissionTicket t(9.0, 95.0);
    // Has no WHERE clause, which is fine only because the ticket has a single assignment; it must
    // run before the first refund is booked.
    t.s.db->execute("UPDATE staff_assignments SET commission_type = 'tens'");
    const auto first = t.s.amountRefund(t.ticket, 9500, 4750, 0);
    EXPECT_EQ(serviceCentsOf(first.services, t.assignment), 500);
    const auto second = t.s.amountRefund(t.ticket, 9500, 4750, 4750);
    EXPECT_EQ(serviceCentsOf(second.services, t.assignment), 400);
}

// Services and products treat an earlier refund without frozen shares differently. The service
// share covers this refund alone: 20 percent of 1000 is 200. The product share also catches up on
// the earlier 3000: half of 1000 is due after 5000 of 10000, nothing is booked yet, so it takes
// 500.
TEST(CommissionReversal, EarlierRefundsWithoutFrozenSharesAreLeftToTheReportsForServicesOnly) {
    CommissionTicket t;
    const auto product = t.s.sellerLine(t.ticket, 20.0, 1, 10.0);
    t.s.refund(t.ticket, "amount", 30.0); // booked before shares were frozen: no audit row
    const auto booked = t.s.amountRefund(t.ticket, 10000, 2000, 3000);
    EXPECT_EQ(serviceCentsOf(booked.services, t.assignment), 200);
    EXPECT_EQ(booked.products.at(product), (FrozenProductShare{500, 1000}));
}

// A full line refund takes all 1000 cents even though no commission amount is given with its line.
// The amount refund that follows finds nothing left, so it gets no entry at all instead of an
// entry of 0.
TEST(CommissionReversal, LineRefundTakesEverythingAndLeavesNothingForAmountRefunds) {
    CommissionTicket t;
    const auto lineRefund = t.s.refund(t.ticket, "line", 100.0);
    t.s.refundLine(lineRefund, "service", t.line, 1);
    t.s.refund(t.ticket, "reopen", 50.0); // other kinds take no part
    const auto booked = t.s.amountRefund(t.ticket, 10000, 1000, 0);
    EXPECT_TRUE(booked.services.empty());
    const auto ledger = t.serviceLedger();
    EXPECT_EQ(ledger.shares.at(lineRefund), (CentsMap{{t.assignment, 1000}}));
    // Uses count() because at() would throw for a refund that has no shares.
    EXPECT_EQ(ledger.shares.count(booked.id), 0u);
    EXPECT_EQ(ledger.totals.at(t.assignment), 1000);
}

// The ledger hands the 300 cents frozen for the deleted assignment to the staff now on the line in
// the proportion 6 to 4, giving 180 and 120. The frozen record itself stays unchanged under the
// old id; the line id it carries still ties it to the line after the assignment is gone.
TEST(CommissionReversal, FrozenSharesOfAReplacedAssignmentPassToTheNewOnes) {
    CommissionTicket t;
    const auto booked = t.s.amountRefund(t.ticket, 10000, 3000, 0);
    ASSERT_EQ(serviceCentsOf(booked.services, t.assignment), 300);
    // A staff reassignment replaces the line's staff with two who earned 6.00 and 4.00.
    t.s.db->execute("DELETE FROM staff_assignments WHERE id = ?", {t.assignment});
    const auto six = t.s.assignment(t.line, 6.0, 0.6);
    const auto four = t.s.assignment(t.line, 4.0, 0.4);
    const auto ledger = t.serviceLedger();
    EXPECT_EQ(ledger.shares.at(booked.id), (CentsMap{{six, 180}, {four, 120}}));
    EXPECT_EQ(ledger.frozen.at(booked.id).at(t.assignment), (FrozenServiceShare{300, 1000, t.line}));
}

// One bad entry makes the whole share object void, including the valid entry beside it, so a
// refund is never counted with only part of its shares. The ledger then shows no shares for that
// refund, although the refund row exists.
TEST(CommissionReversal, AMalformedShareObjectIsDroppedWhole) {
    CommissionTicket t;
    const auto second = t.s.assignment(t.line, 5.0);
    const auto refund = t.s.refund(t.ticket, "amount", 30.0);
    // An entry maps the assignment id to three whole numbers: the line id, the reversed cents and
    // the earned cents.
    const std::string good = "\"" + std::to_string(t.assignment) + "\":[" + std::to_string(t.line) + ",300,1000]";
    const struct {
        const char* name;
        std::string entries;
    } cases[] = {
        {"a fraction", good + ",\"" + std::to_string(second) + "\":[" + std::to_string(t.line) + ",1.5,500]"},
        {"a name that is no id", good + ",\"x\":[1,2,3]"},
        {"too few elements", good + ",\"" + std::to_string(second) + "\":[1,2]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the row of the previous case, so that each case is judged by its own object
        // alone.
        t.s.db->execute("DELETE FROM audit_log");
        t.s.refundAudit(t.ticket, "{\"refundId\":" + std::to_string(refund) + ",\"commissionReversedCents\":{" +
                                      c.entries + "}}");
        EXPECT_TRUE(network::loadFrozenAmountShares(*t.s.db, {t.ticket}).empty());
        EXPECT_TRUE(t.serviceLedger().shares.empty());
    }
    t.s.db->execute("DELETE FROM audit_log");
    t.s.refundAudit(t.ticket, "not json");
    t.s.refundAudit(t.ticket, "{\"refundId\":" + std::to_string(refund) + ",\"commissionReversedCents\":{" + good + "}}");
    EXPECT_EQ(t.serviceLedger().shares.at(refund), (CentsMap{{t.assignment, 300}}))
        << "a row that is not JSON is skipped, a whole object is kept";
}

// A line is charged only for refunds made while it existed. The early line gives 500 - 300 = 200.
// The late one starts with the 7000 still refundable after the first refund, so 2000 of 7000 of
// its 1000 cents is 285.7, rounded to 286.
TEST(CommissionReversal, ProductSharesSkipLinesAddedAfterARefund) {
    ReversalStore s;
    const auto t = s.ticket();
    const auto early = s.sellerLine(t, 50.0, 1, 10.0);
    const auto first = s.amountRefund(t, 10000, 3000, 0);
    EXPECT_EQ(first.products.at(early).cents, 300);
    const auto late = s.sellerLine(t, 50.0, 1, 10.0);
    const auto second = s.amountRefund(t, 10000, 2000, 3000);
    EXPECT_EQ(second.products.at(early).cents, 200);
    EXPECT_EQ(second.products.at(late).cents, 286) << "the first refund's money is not charged to the later line";
}

// Gives the rest of the commission on the seller rows that the refund does not name. Of `other`,
// 100 of 500 cents went with an earlier return, so 400 of 500 is left; `emptied` has nothing left
// and is absent from the map.
TEST(CommissionReversal, ExhaustingLineRefundTakesWhatIsLeftOnTheOtherSellerRows) {
    ReversalStore s;
    const auto t = s.ticket();
    const auto named = s.sellerLine(t, 20.0, 1, 10.0);
    const auto other = s.sellerLine(t, 20.0, 2, 5.0);
    const auto emptied = s.sellerLine(t, 20.0, 1, 3.0);
    s.rows.productLine(t, 1, 20.0, 1); // no seller: no part in it
    s.exchangeReturn(t, emptied, 1, 0, 3.0);
    s.exchangeReturn(t, other, 1, 0, 1.0);
    EXPECT_EQ(network::exhaustingRefundProductShares(*s.db, {named}, t),
              (network::ProductShareMap{{other, FrozenProductShare{400, 500}}}));
    // No map at all, instead of an empty one, is the answer when no unnamed row has anything left,
    // and also for a ticket without product lines.
    EXPECT_EQ(network::exhaustingRefundProductShares(*s.db, {named, other}, t), std::nullopt);
    EXPECT_EQ(network::exhaustingRefundProductShares(*s.db, {}, s.ticket()), std::nullopt);
    // The highest product row id of the ticket, which bounds the rows a refund could have seen.
    // Four lines were inserted in a row, so it is the first id plus 3, and the line without a
    // seller counts too; a ticket without rows gives 0.
    EXPECT_EQ(network::productRowsUpTo(*s.db, t), named + 3);
    EXPECT_EQ(network::productRowsUpTo(*s.db, 999), 0);
}

TEST(CommissionReversal, ProductLedgerCountsReturnsFirstAndClampsFrozenShares) {
    CommissionTicket t;
    const auto row = t.s.sellerLine(t.ticket, 12.5, 2, 2.5);
    const auto refund = t.s.refund(t.ticket, "amount", 10.0);
    t.s.refundAudit(t.ticket, "{\"refundId\":" + std::to_string(refund) + ",\"commissionReversedProductCents\":{\"" +
                                  std::to_string(row) + "\":[100,250]},\"commissionProductRowsUpTo\":" +
                                  std::to_string(row) + "}");
    auto ledger = t.productLedger();
    EXPECT_EQ(ledger.amountShares(refund), (CentsMap{{row, 100}}));
    EXPECT_EQ(ledger.rowsUpTo.at(refund), row);
    // Turns the share back into line money by its part of the earned commission: 100 of 250 of the
    // line's 25.00 is 10.00. A refund without a share gives zero.
    EXPECT_EQ(ledger.amountShareLineMoney(refund, t.product(row)), usd(10.0));
    EXPECT_EQ(ledger.amountShareLineMoney(refund + 1, t.product(row)), Money());

    // Legacy returns of three units of a two-unit line: counted at the line's rate, the clamp holds.
    const auto legacy = t.s.refund(t.ticket, "line", 0.0);
    // No commission is passed with these returns, so each unit counts at 250 / 2 = 125 cents.
    // Three units make 375, more than the 250 earned, which leaves no room for the frozen 100.
    t.s.refundLine(legacy, "product", row, 2);
    t.s.exchangeReturn(t.ticket, row, 1);
    // The earlier ledger does not follow the database, so it has to be loaded again after the
    // returns.
    ledger = t.productLedger();
    EXPECT_EQ(ledger.totalCents(row), 375) << "returns are counted in full, whatever their dates";
    EXPECT_TRUE(ledger.amountShares(refund).empty()) << "a line its returns emptied books no frozen share";
}

// True when the amount and what went before reach the cap, overshoot included: 60 + 40 meets 100,
// 60 + 39.99 misses it by a cent. A cap of 0 or a refund of 0 never empties a ticket.
TEST(CommissionReversal, RefundEmptiesTicketWhenItReachesTheCapToTheCent) {
    const struct {
        double cap, amount, before;
        bool empties;
    } cases[] = {{100, 60, 40, true}, {100, 60, 39.99, false}, {0, 60, 40, false}, {100, 0, 100, false},
                 {100, 100, 0, true}, {100, 60, 45, true}};
    for (const auto& c : cases)
        EXPECT_EQ(network::refundEmptiesTicket(test::usd(c.cap), test::usd(c.amount), test::usd(c.before)), c.empties)
            << c.before;
}

// Lines whose commission was never stored yield no entries instead of entries of 0, for services
// and products alike. The last lines also cover a ticket id given twice and an empty list of
// tickets.
TEST(CommissionReversal, NoStoredCommissionTakesNoPart) {
    ReversalStore s;
    const auto t = s.ticket();
    const auto line = s.serviceLine(t, 100.0);
    s.assignment(line, std::nullopt);
    s.rows.productLine(t, 1, 20.0, 1, {{"seller_staff_id", std::int64_t{1}}});
    s.refund(t, "amount", 10.0);
    EXPECT_TRUE(network::amountRefundShares(*s.db, 10000, 1000, 1000, t).empty());
    EXPECT_TRUE(network::amountRefundProductShares(*s.db, 10000, 1000, 1000, t).empty());
    EXPECT_TRUE(network::loadServiceReversalLedger(*s.db, {t, t}).totals.empty());
    EXPECT_TRUE(network::loadProductReversalLedger(*s.db, {t}).totals.empty());
    EXPECT_TRUE(network::loadServiceReversalLedger(*s.db, {}).shares.empty());
}

// A void stamps the commission that is still in place. The refund of 30 percent took 300 of 1000
// and 120 of 400, so 700 and 280 remain. An assignment without a stored amount still gets the
// time, but its amount stays null.
TEST(CommissionStamping, VoidStampsWhatRefundsLeft) {
    CommissionTicket t;
    const auto unstored = t.s.assignment(t.line, std::nullopt);
    const auto seller = t.s.sellerLine(t.ticket, 20.0, 1, 4.0);
    const auto plain = t.s.rows.productLine(t.ticket, 1, 20.0, 1);
    t.s.amountRefund(t.ticket, 10000, 3000, 0);
    const auto session = t.s.rows.insert("business_sessions", {{"status", std::string("open")},
                                                               {"business_date", std::string("2026-12-01")},
                                                               {"opened_at", std::int64_t{1}},
                                                               {"open_trigger", std::string("manual")}});
    const auto at = db::DateTime::fromSecsSinceEpoch(86'400);
    network::stampCommissionReversal(*t.s.db, at, session, t.ticket);

    const auto a = *t.s.db->staffAssignments().selectOne(db::Where("id = ?", {t.assignment}));
    EXPECT_EQ(a.commissionReversedAmount, Money::fromCents(700));
    EXPECT_EQ(a.commissionReversedAt, at);
    EXPECT_EQ(a.commissionReversedSessionId, session);
    const auto n = *t.s.db->staffAssignments().selectOne(db::Where("id = ?", {unstored}));
    EXPECT_EQ(n.commissionReversedAmount, std::nullopt);
    EXPECT_EQ(n.commissionReversedAt, at);
    EXPECT_EQ(t.product(seller).commissionReversedAmount, Money::fromCents(280));
    EXPECT_EQ(t.product(plain).commissionReversedAt, std::nullopt) << "a line without a seller is not touched";
}

// When earlier refunds took everything, the stamp is 0 and not null, since null is what an
// assignment without a stored commission gets.
TEST(CommissionStamping, AnEmptiedAssignmentIsStampedWithZero) {
    CommissionTicket t;
    const auto r = t.s.refund(t.ticket, "line", 100.0);
    t.s.refundLine(r, "service", t.line, 1, 10.0);
    network::stampCommissionReversal(*t.s.db, db::DateTime::fromSecsSinceEpoch(5), 1, t.ticket);
    EXPECT_EQ(t.s.db->staffAssignments().selectOne(db::Where("id = ?", {t.assignment}))->commissionReversedAmount, Money::fromCents(0));
}

// Takes what all staff of the line still hold: the refund of a quarter took 1.50 and 1.00, so
// 10.00 - 2.50 = 7.50 is left. A single assignment without a stored amount makes the answer null
// for the whole line, even when the others have one.
TEST(CommissionStamping, ServiceLineRefundTakesTheRestOfTheLine) {
    ReversalStore s;
    const auto t = s.ticket();
    const auto line = s.serviceLine(t, 100.0);
    s.assignment(line, 6.0, 0.6);
    s.assignment(line, 4.0, 0.4);
    const auto booked = s.amountRefund(t, 10000, 2500, 0);
    ASSERT_EQ(booked.services.size(), 2u);
    EXPECT_EQ(network::serviceLineRefundReversal(*s.db, t, line), usd(7.5));

    const auto bare = s.serviceLine(t, 10.0);
    EXPECT_EQ(network::serviceLineRefundReversal(*s.db, t, bare), std::nullopt) << "no assignment";
    s.assignment(line, std::nullopt);
    EXPECT_EQ(network::serviceLineRefundReversal(*s.db, t, line), std::nullopt) << "one without a stored amount";
}

TEST(CommissionStamping, ReturningUnitsOneByOneTakesBackTheWholeCommission) {
    ReversalStore s;
    const auto t = s.ticket();
    const auto id = s.sellerLine(t, 10.0, 3, 10.0);
    const auto row = *s.db->ticketProducts().selectOne(db::Where("id = ?", {id}));
    std::vector<Money> steps;
    for (int unit = 0; unit < 3; ++unit) {
        const auto step = network::productReturnReversal(*s.db, row, 1);
        // Has to be an ASSERT, because the next line dereferences the step.
        ASSERT_TRUE(step);
        steps.push_back(*step);
        // Each step must be stored before the next one is computed: the calculation finds earlier
        // returns in the database, while `row` stays as it was first read.
        s.refundLine(s.refund(t, "line", 10.0), "product", id, 1, step->dollars());
    }
    EXPECT_EQ(steps, usd({3.33, 3.34, 3.33}));

    const auto other = s.sellerLine(t, 10.0, 3, 10.0);
    const auto otherRow = *s.db->ticketProducts().selectOne(db::Where("id = ?", {other}));
    s.refundLine(s.refund(t, "line", 10.0), "product", other, 1, 3.33);
    // The last argument closes the line: one unit takes 10.00 - 3.33 = 6.67 instead of its own
    // third.
    EXPECT_EQ(network::productReturnReversal(*s.db, otherRow, 1, true), usd(6.67))
        << "closing the line takes what is left";

    auto noSeller = otherRow;
    noSeller.sellerStaffId.reset();
    EXPECT_EQ(network::productReturnReversal(*s.db, noSeller, 1), std::nullopt);
}

// The old formula is kept only if a refund has touched the line or its ticket and at least one of
// the given assignments has no stored commission. Each step below changes one of these conditions.
TEST(CommissionStamping, ReassignmentQuestions) {
    ReversalStore s;
    const auto t = s.ticket();
    const auto line = s.serviceLine(t, 50.0);
    const auto other = s.ticket();
    db::StaffAssignment stored;
    stored.commissionAmount = Money::fromCents(500);
    db::StaffAssignment unstored;

    EXPECT_FALSE(network::keepsOldFormulaOnReassign(*s.db, {unstored}, t, line));
    EXPECT_FALSE(network::serviceLineWasRefunded(*s.db, t, line));

    s.refundLine(s.refund(other, "line", 5.0), "service", line, 1);
    EXPECT_FALSE(network::serviceLineWasRefunded(*s.db, t, line)) << "another ticket's refund does not count";

    s.refundLine(s.refund(t, "line", 5.0), "service", line, 1);
    EXPECT_TRUE(network::serviceLineWasRefunded(*s.db, t, line));
    EXPECT_TRUE(network::keepsOldFormulaOnReassign(*s.db, {stored, unstored}, t, line));
    EXPECT_FALSE(network::keepsOldFormulaOnReassign(*s.db, {stored}, t, line)) << "all stored: never";

    const auto amountTicket = s.ticket();
    const auto amountLine = s.serviceLine(amountTicket, 50.0);
    // An amount refund names no line, yet it is enough here because it touches the whole ticket.
    s.refund(amountTicket, "amount", 5.0);
    EXPECT_TRUE(network::keepsOldFormulaOnReassign(*s.db, {unstored}, amountTicket, amountLine));
}

} // namespace glimmerpad::test

/*
 * Sends reopen requests for completed card sales and reads the outcome back through SQL, the reply
 * and the session report. A successful reopen has to leave matching rows in the refunds, payments,
 * tip allocations, card transactions and audit log, and it uses up the hold whose id the request
 * carries in its header. A refused one has to leave the store's snapshot and that hold as they
 * were. The last test chains a tip change, a reopen and a new payment, and checks that the money
 * of each session still adds up.
 */
#include "core/reports/session_report_service.h"
#include "core/reversals/void_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
namespace glimmerpad::test {
using ReopenJson = nlohmann::ordered_json;

TEST(TicketReopen, TakesTheCardPaymentTipAndSurchargeOffAndReopensTheTicket) {
    VoidStore s;
    ReopenCardSale sale(s);
    // Name, points and spend are joined into one text, so a single comparison at the end covers
    // all three.
    const std::string customerBefore = s.text("SELECT name || points_balance || '/' || total_spend FROM customers");

    // The terminal result is for 63.00: the 60.00 of the payment's amount plus its 3.00
    // adjustment.
    const Reply r = s.reopen(sale.ticket, sale.body(63), sale.holdHeader());
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body, ReopenJson({{"ok", true}}));

    // No filter on the kind, so the size check also shows that the reopen wrote a single refund
    // row for the ticket.
    const auto refunds = s.db->select("SELECT kind, target, method, amount, reason, actor_staff_id, session_id FROM "
                                      "refunds WHERE order_id = ?",
                                      {sale.ticket});
    ASSERT_EQ(refunds.size(), 1u);
    // SqlValue is a variant, so the comparison covers the type as well: the amount must come back
    // as a double and the staff id as a 64-bit integer.
    EXPECT_EQ(refunds[0], (std::vector<db::SqlValue>{std::string("reopen"), std::string("original"),
                                                     std::string("credit_card"), 63.0, std::string("card_void"),
                                                     std::int64_t{9}, sale.open}));
    // The payment of the sale stays in the table as a positive row; the filter picks out the line
    // that takes it back.
    const auto payments = s.db->select("SELECT method, amount, adjustment, session_id FROM payments WHERE ticket_id = ? "
                                       "AND amount < 0",
                                       {sale.ticket});
    ASSERT_EQ(payments.size(), 1u);
    // The two parts are kept apart as they were sold: -60.00 in amount and -3.00 in adjustment,
    // together the 63.00 of the refund row.
    EXPECT_EQ(payments[0], (std::vector<db::SqlValue>{std::string("credit_card"), -60.0, -3.0, sale.open}));
    // The tip comes back from both staff members: -600 and -400 cents make the 10.00 that the card
    // transaction below carries as its tip_amount.
    EXPECT_EQ(s.allocationCents(sale.ticket, "rescale"), (std::map<std::int64_t, std::int64_t>{{sale.ada, -600}, {sale.bo, -400}}));
    EXPECT_EQ(s.text("SELECT status FROM tickets WHERE id = ?", {sale.ticket}), "ready");
    EXPECT_DOUBLE_EQ(s.real("SELECT tip FROM tickets WHERE id = ?", {sale.ticket}), 0.0);
    EXPECT_DOUBLE_EQ(s.real("SELECT surcharge FROM tickets WHERE id = ?", {sale.ticket}), 0.0);
    EXPECT_EQ(s.integer("SELECT version FROM tickets WHERE id = ?", {sale.ticket}), 2);
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM card_transactions WHERE trans_type = 'void' AND amount = 63 AND "
                        "orig_merchant_order_no = 'ORD-63' AND tip_amount = 10",
                        {}),
              1);
    const auto audit = s.db->select("SELECT before_json, after_json, reason FROM audit_log WHERE action = 'reopen'");
    ASSERT_EQ(audit.size(), 1u);
    // The stored text is parsed first, so spacing doesn't matter. The order of the members does,
    // because ordered_json compares them in sequence.
    EXPECT_EQ(ReopenJson::parse(std::get<std::string>(audit[0][0])), ReopenJson({{"status", "completed"}}));
    EXPECT_EQ(ReopenJson::parse(std::get<std::string>(audit[0][1])),
              ReopenJson({{"status", "ready"}, {"cardReversed", 63.0}}));
    EXPECT_EQ(audit[0][2], db::SqlValue(std::string("card_void")));
    // A hold left behind after success would still mark the ticket as having a card reversal under
    // way.
    EXPECT_FALSE(s.holdKept(sale.ticket));
    // Customer spend and points stay with the ticket.
    EXPECT_EQ(s.text("SELECT name || points_balance || '/' || total_spend FROM customers"), customerBefore);
}

TEST(TicketReopen, RefusesWithoutWritingAnything) {
    // Body and prepare are functions because both need the sale, which is built anew for each
    // case. A null error means that the status alone is checked.
    struct Case {
        const char* name;
        std::function<ReopenJson(const ReopenCardSale&)> body;
        std::function<void(VoidStore&, const ReopenCardSale&)> prepare;
        int status;
        const char* error;
    };
    const auto none = [](VoidStore&, const ReopenCardSale&) {};
    // The first two cases fix the tolerance: 63.01 against 63.00 gets past the amount check and
    // fails later with 500, while 63.02 is refused with 409. A body with no card result counts as
    // a mismatch too.
    const std::vector<Case> cases{
        {"a cent off passes the check but a trigger fails the refund row",
         [](const auto& sale) { return sale.body(63.01); },
         [](VoidStore& s, const auto&) {
             // SQLite fires a TEMP trigger only on the connection that made it, so this works
             // because the route writes through the store's own connection.
             s.exec("CREATE TEMP TRIGGER reopen_boom BEFORE INSERT ON refunds BEGIN SELECT RAISE(ABORT, 'io'); END");
         },
         500, nullptr},
        {"two cents off", [](const auto& sale) { return sale.body(63.02); }, none, 409,
         "card_reversal_amount_mismatch"},
        {"no card result", [](const auto&) { return ReopenJson{{"reason", "x"}}; }, none, 409,
         "card_reversal_amount_mismatch"},
        {"open ticket", [](const auto& sale) { return sale.body(63); },
         [](VoidStore& s, const auto& sale) { s.exec("UPDATE tickets SET status = 'ready' WHERE id = ?", {sale.ticket}); },
         409, "ticket_not_completed"},
        {"sold a gift card", [](const auto& sale) { return sale.body(63); },
         [](VoidStore& s, const auto& sale) {
             s.exec("INSERT INTO ticket_gift_cards (ticket_id, code, amount) VALUES (?, 'G1', 10)", {sale.ticket});
         },
         409, "reopen_not_supported"},
        {"no open session", [](const auto& sale) { return sale.body(63); },
         [](VoidStore& s, const auto&) { s.exec("UPDATE business_sessions SET status = 'closed'"); }, 409,
         "no_open_session"},
        {"another payment step fails", [](const auto& sale) { return sale.body(63); },
         [](VoidStore& s, const auto&) {
             // Breaks the write at another table than the first case, so rows written before this
             // point have to be gone as well.
             s.exec("CREATE TEMP TRIGGER reopen_boom BEFORE INSERT ON tip_allocations BEGIN SELECT RAISE(ABORT, 'io'); "
                    "END");
         },
         500, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoidStore s;
        ReopenCardSale sale(s);
        c.prepare(s, sale);
        // Taken after prepare, since prepare changes the store itself in several cases.
        const std::string before = s.snapshot();
        const Reply r = s.reopen(sale.ticket, c.body(sale), sale.holdHeader());
        EXPECT_EQ(r.status, c.status) << r.raw;
        if (c.error) {
            EXPECT_EQ(r.body.value("error", ""), c.error);
        }
        EXPECT_EQ(s.snapshot(), before);
        // Unlike a successful reopen, a refused one keeps the hold, so the same device can try
        // again under it.
        EXPECT_TRUE(s.holdKept(sale.ticket));
    }
    // A new store without tickets: a card result for an unknown id is answered 404 before its
    // amount matters.
    VoidStore s;
    const Reply missing = s.reopen(999, {{"cardReversal", {{"amount", 1}}}});
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.raw, R"({"error":"not_found"})");
    EXPECT_EQ(s.count("card_transactions"), 0);
}

// A card sale of 55.00 with a 5.00 tip, made in a session closed since, whose tip is raised to 10.00
// and which is then reopened and paid again as it was sold: the close-out of every session adds up to
// its own payment lines.
TEST(TicketReopen, TakesBackTheLaterTipChangeInTheCloseOutOfTheSessionItIsBookedIn) {
    // The flag decides whether the tip change and the reopen fall in the same session or in two.
    struct Case {
        const char* name;
        bool reopenInALaterSession;
    };
    for (const Case c : {Case{"tip changed and reopened in one session", false},
                         Case{"reopened in the session after the tip change", true}}) {
        SCOPED_TRACE(c.name);
        VoidStore s;
        const auto sold = s.session("closed");
        const auto open = s.session("open");
        const auto ada = s.staff("Ada");
        // The total of 55.00 includes the 5.00 tip; the service line below is the other 50.00.
        const auto ticket = s.ticket(5, 55, sold);
        s.serviceLine(ticket, 50, {{ada, 1}});
        const auto pay = s.payment(ticket, "credit_card", 55, 1000, sold);
        s.cardSale(ticket, pay, "ORD-1", 55, 5.0);
        s.allocation(ticket, ada, 5, sold);
        // The route takes cents: 1000 is the new tip of 10.00, not the difference. The card sale
        // grows from 55.00 to 60.00, and the extra 5.00 is booked in the session open now.
        const Reply tip =
            s.post("/api/tickets/" + std::to_string(ticket) + "/adjust-tip",
                   {{"newTipCents", 1000}, {"cardAdjust", {{"merchantOrderNo", "ORD-1"}, {"transNo", "T1"}}}});
        ASSERT_EQ(tip.status, 200) << tip.raw;

        std::int64_t reopenSession = open;
        if (c.reopenInALaterSession) {
            // The old session is closed before the next one opens, so the reopen has one open
            // session to land in.
            s.exec("UPDATE business_sessions SET status = 'closed' WHERE id = ?", {open});
            reopenSession = s.session("open");
        }
        s.hold(ticket);
        // The reversal is for 60.00, the sale with its raised tip. The original 55.00 would be
        // refused as a mismatch.
        const Reply r = s.reopen(ticket,
                                 {{"reason", "card_void"},
                                  {"cardReversal", {{"merchantOrderNo", "V-1"}, {"origMerchantOrderNo", "ORD-1"},
                                                    {"amount", 60}}}},
                                 {{"X-Card-Reversal-Hold", "hold-1"}});
        ASSERT_EQ(r.status, 200) << r.raw;
        // Paid again as sold, by cash.
        s.exec("UPDATE tickets SET status = 'completed', tip = 5, total = 55 WHERE id = ?", {ticket});
        s.payment(ticket, "cash", 55, 2000, reopenSession);

        reports::SessionReportService service(*s.db);
        // In the first case both names stand for the same session, which is then simply checked
        // twice.
        for (const auto session : {open, reopenSession}) {
            const reports::SessionZReport z = service.compute(session);
            Money lines;
            for (const auto& row : z.paymentMethods)
                lines += row.netAmount;
            EXPECT_EQ(z.revenue.totalCollected.cents(), lines.cents()) << "session " << session;
            // The service money was taken in the closed session and is taken back and paid again
            // in equal parts, so what remains here is tip.
            EXPECT_EQ(z.revenue.tips.cents(), lines.cents()) << "all the session's money is tip money";
        }
        // With a later session, that session holds -60.00 and +55.00, which is -500 cents, while
        // the +5.00 of the tip change stays in the one before. In a single session, 5.00 - 60.00 +
        // 55.00 comes to 0.
        EXPECT_EQ(service.compute(reopenSession).revenue.totalCollected.cents(),
                  c.reopenInALaterSession ? -500 : 0);
    }
}

} // namespace glimmerpad::test
